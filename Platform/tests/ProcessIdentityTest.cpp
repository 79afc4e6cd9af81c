// Tests of ProcessIdentity on a made-up process tree: senders past launchers, sandboxes and forgeries.
#include "Platform/ProcessIdentity.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Platform/RunningApps.h"
#include "TempDesktop.h"
#include "testsupport/FakeAppRegistry.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace platform;

namespace
{

// A made-up /proc tree: each process has the files the kernel would give (exe link, stat, cgroup, sandbox info).
class ProcessIdentityTest : public ::testing::Test
{
protected:
    // Builds the fake /proc under a folder for this test, with three program files: the mail app,
    // this application's main program, and its forwarder. The last two go to ProcessIdentity as
    // this application's own files.
    void SetUp() override
    {
        m_dir = TempDesktop::folderForThisTest();
        fs::create_directories(m_dir / "bin");
        m_mail = program("mail-app");
        m_own = program("brantle-app");
        m_forwarder = program("brantle");
        // this process's user namespace, which every made-up process shares unless told otherwise
        fs::create_directories(m_dir / "proc" / "self" / "ns");
        // A plain file standing for this process's user namespace; process() makes each fake
        // process's ns/user a symlink to it.
        std::ofstream(m_dir / "proc" / "self" / "ns" / "user") << "user namespace";
        // The entry runs the mail program file, so a process running that file maps to
        // org.example.Mail, the desktop id without ".desktop" as the expectations show.
        registry.add(app("org.example.Mail.desktop", m_mail + " %u"));
        // an entry that runs a shell says nothing about which program is behind it
        registry.add(app("wrapped.desktop", "sh -c 'exec mail-app'"));
    }

    std::string program(const std::string &name)
    {
        const fs::path file = m_dir / "bin" / name;
        // Only the file's existence and location matter to the cases, not its content.
        std::ofstream(file) << "binary";
        return file.string();
    }

    static DesktopApp app(const std::string &desktopId, const std::string &exec)
    {
        DesktopApp a;
        a.desktopId = desktopId;
        a.exec = exec;
        return a;
    }

    // Writes the files of one fake process: an exe link; a stat line with its parent as the fourth
    // field; a cgroup v2 line "0::<unit>", by default a session scope that names no application;
    // an optional .flatpak-info under root; a default environment; and a user-namespace link.
    void process(int pid,
        int parent,
        const std::string &exe,
        const std::string &cgroup = {},
        const std::string &flatpak = {})
    {
        const fs::path dir = m_dir / "proc" / std::to_string(pid);
        fs::create_directories(dir);
        fs::create_symlink(exe, dir / "exe");
        // The parent stands after the state letter "S", where the stat format puts it.
        std::ofstream(dir / "stat") << pid << " (some name) S " << parent << " 1 1 0";
        std::ofstream(dir / "cgroup") << "0::"
                                      << (cgroup.empty() ? "/user.slice/user-1000.slice/session-2.scope" : cgroup)
                                      << "\n";
        if (!flatpak.empty()) {
            fs::create_directories(dir / "root");
            std::ofstream(dir / "root" / ".flatpak-info") << "[Application]\nname=" << flatpak << "\n";
        }
        // The "s" suffix makes a std::string that keeps the embedded NULs; a plain literal would
        // stop at the first NUL.
        std::ofstream(dir / "environ") << "HOME=/home/u\0PATH=/usr/bin\0"s;
        fs::create_directories(dir / "ns");
        // Every fake process shares this process's user namespace unless ownUserNamespace replaces
        // the link.
        fs::create_symlink(m_dir / "proc" / "self" / "ns" / "user", dir / "ns" / "user");
    }

    // The process's first environment, entries ended by NUL.
    void environment(int pid, const std::string &entries)
    {
        // Replaces the default environment; callers pass std::string literals so that the NULs
        // survive.
        std::ofstream(m_dir / "proc" / std::to_string(pid) / "environ") << entries;
    }

    // Puts the process in a user namespace of its own making.
    void ownUserNamespace(int pid)
    {
        const fs::path user = m_dir / "proc" / std::to_string(pid) / "ns" / "user";
        // The link must be removed first: writing through it would change self's file and so every
        // process's namespace.
        fs::remove(user);
        std::ofstream(user) << "another user namespace";
    }

    // The proc root and own program files are given explicitly, so nothing is read from the live
    // system.
    ProcessIdentity identity() const
    {
        return ProcessIdentity(registry, "com.gantrix.Brantle", (m_dir / "proc").string(), {m_own, m_forwarder});
    }

    // Cases may add entries before calling identity(), because the ProcessIdentity is made
    // afterwards.
    testsupport::FakeAppRegistry registry;
    fs::path m_dir;
    std::string m_mail;
    std::string m_own;
    std::string m_forwarder;
};

// The user manager's app slice; units are formed as appSlice plus "app-gnome-<id>-<n>.scope" or
// "app-flatpak-<id>-<n>.scope".
constexpr const char *appSlice = "/user.slice/user-1000.slice/user@1000.service/app.slice/";

} // namespace

// Each case walks parents until it reaches a process that is no launcher. For 100, its own program
// is passed over, then dash (90), reaching the mail program (80). For 200, gio is passed over and
// the slack unit of 190 gives its id. 700 is never created, and 800 is its own parent.
TEST_F(ProcessIdentityTest, WalksPastLaunchersToTheSender)
{
    process(80, 1, m_mail);
    process(90, 80, "/usr/bin/dash");
    process(100, 90, m_own);
    // An unknown program, so only its application unit can name it.
    process(190, 1, "/opt/unknown/tool", std::string(appSlice) + "app-gnome-slack-77.scope");
    process(200, 190, "/usr/bin/gio");
    process(290,
        1,
        "/app/lib/firefox/firefox",
        std::string(appSlice) + "app-flatpak-org.mozilla.firefox-9.scope",
        "org.mozilla.firefox");
    process(300, 290, "/usr/bin/kde-open5");
    // A known parent (80) does not help: the walk stops at this daemon, which names nobody.
    process(400, 80, "/opt/unknown/daemon", "/system.slice/cron.service");
    process(500, 1, "/usr/bin/dash");
    process(600, 80, "/opt/unknown/helper", std::string(appSlice) + "app-gnome-com.gantrix.Brantle-5.scope");
    process(800, 800, "/usr/bin/bash");
    // the small program that hands links over for its parent, in a unit that names nobody
    process(1000, 80, m_forwarder, "/user.slice/user-1000.slice/session-2.scope");
    process(900, 80, "/usr/bin/sh", std::string(appSlice) + "app-gnome-slack-77.scope");

    struct Case {
        int pid;
        std::optional<std::string> expected;
        const char *why;
    };
    const Case cases[] = {
        {100, "org.example.Mail", "this program and a shell are passed over; the program file decides"},
        {200, "com.tinyspeck.slackmacgap", "the application unit names the sender, through the alias table"},
        {300, "org.mozilla.firefox", "the sandbox names the sender"},
        {400, std::nullopt, "the first process that is no launcher decides, even when its parent is known"},
        {500, std::nullopt, "a launcher started by the system has no sender"},
        {600, "org.example.Mail", "a process of this application counts as a launcher"},
        {700, std::nullopt, "a process that is gone"},
        {800, std::nullopt, "a process that is its own parent ends the walk"},
        {900, "org.example.Mail", "a launcher's own unit is not asked: its parent decides"},
        {1000, "org.example.Mail", "every program file of this application counts as a launcher"},
    };
    // Built once the whole tree exists, and shared by every case.
    const ProcessIdentity id = identity();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(id.senderApp(c.pid), c.expected);
    }
}

// pidsOf returns the processes in ascending order, the child 81 included. The non-numeric proc/sys
// folder must be skipped rather than taken for a process.
TEST_F(ProcessIdentityTest, FindsTheRunningProcessesOfAnApplication)
{
    process(80, 1, m_mail);
    process(81, 80, m_mail);
    process(190, 1, "/opt/unknown/tool", std::string(appSlice) + "app-gnome-slack-77.scope");
    process(500, 1, "/usr/bin/dash");
    fs::create_directories(m_dir / "proc" / "sys");

    const ProcessIdentity id = identity();
    EXPECT_EQ(id.pidsOf("org.example.Mail"), (std::vector<int>{80, 81}));
    EXPECT_EQ(id.pidsOf("com.tinyspeck.slackmacgap"), (std::vector<int>{190}));
    EXPECT_TRUE(id.isRunning("org.example.Mail"));
    EXPECT_FALSE(id.isRunning("com.google.Chrome"));
    // The app is found from the process's own unit, as in the walk.
    EXPECT_EQ(id.appOf(190), "com.tinyspeck.slackmacgap");
    EXPECT_EQ(id.appOf(500), std::nullopt);
}

// Launchers are known by program name: shells and the desktop's openers. A name containing "shell"
// is not enough, and the empty name is none.
TEST(ProcessIdentity, KnowsTheLaunchers)
{
    for (const std::string_view name :
        {"sh", "bash", "dash", "xdg-open", "gio", "kde-open5", "kioclient5", "exo-open"}) {
        EXPECT_TRUE(isLauncherProgram(name)) << name;
    }
    for (const std::string_view name : {"firefox", "thunderbird", "shell", "", "gnome-shell"}) {
        EXPECT_FALSE(isLauncherProgram(name)) << name;
    }
}

TEST(ProcessIdentity, ReadsTheLiveProcessTable)
{
    // this test process belongs to no known application, and it runs
    testsupport::FakeAppRegistry none;
    // Built without a proc root or program files, unlike the fixture, so the case reads the
    // running system as the test's name says.
    const ProcessIdentity id(none, "com.gantrix.Brantle");
    EXPECT_EQ(id.appOf(static_cast<int>(getpid())), std::nullopt);
    EXPECT_FALSE(id.isRunning("org.example.Nothing"));
}

// This application's extensions are known only by their program file's place: brantle-share beside
// the own programs, and the native host in its BrantleNativeHost folder. A unit, sandbox or
// desktop entry that claims an extension id is not believed, and a symlink counts by the file it
// points to.
TEST_F(ProcessIdentityTest, OwnExtensionsAreKnownByTheirProgramFileOnly)
{
    // installed beside this program, and in the build tree's own folders
    const std::string share = program("brantle-share");
    fs::create_directories(m_dir / "BrantleNativeHost");
    const fs::path host = m_dir / "BrantleNativeHost" / "brantle-native-host";
    std::ofstream(host) << "host";
    fs::create_directories(m_dir / "elsewhere");
    const fs::path copy = m_dir / "elsewhere" / "brantle-share";
    std::ofstream(copy) << "binary";
    const fs::path alias = m_dir / "elsewhere" / "renamed";
    fs::create_symlink(share, alias);
    const std::string evil = program("evil");
    // This entry claims the share extension's id but runs `evil`, so process 1005 must not be
    // named by it.
    registry.add(app("com.gantrix.Brantle.share.desktop", evil + " %U"));

    process(1000, 1, share);
    process(1001, 1, host.string());
    process(1002, 1, copy.string());
    process(1003, 1, "/opt/unknown/tool", std::string(appSlice) + "app-gnome-com.gantrix.Brantle.share-5.scope");
    process(1004, 1, "/app/bin/tool", {}, "com.gantrix.Brantle.widget");
    process(1005, 1, evil);
    process(1006, 1, alias.string());
    // Although 1000 is the share extension, neither this shell nor the forwarder below it gets its
    // id.
    process(1007, 1000, "/usr/bin/sh");
    process(1008, 1000, m_forwarder);

    struct Case {
        int pid;
        std::optional<std::string> expected;
        const char *why;
    };
    const Case cases[] = {
        {1000, "com.gantrix.Brantle.share", "the share program beside this program"},
        {1001, "com.gantrix.Brantle.safari", "the host in the build tree's folder"},
        {1002, std::nullopt, "a file of the same name elsewhere is not ours"},
        {1003, std::nullopt, "an application unit named like an extension is not believed"},
        {1004, std::nullopt, "a sandbox named like an extension is not believed"},
        {1005, std::nullopt, "a desktop entry named like an extension is not believed"},
        {1006, "com.gantrix.Brantle.share", "the file counts, not the name it was started by"},
        {1007, std::nullopt, "a shell started by an extension is not the extension"},
        {1008, std::nullopt, "this program started by an extension is not the extension"},
    };
    const ProcessIdentity id = identity();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(id.senderApp(c.pid), c.expected);
    }
}

// appOf believes this application's file only at its own path, run with an environment that loads
// nothing extra. A sandbox file is believed only from the user namespace this process shares.
TEST_F(ProcessIdentityTest, BelievesOnlyItsOwnFileRunCleanAndSandboxesNoProcessCouldForge)
{
    const std::string share = program("brantle-share");
    fs::create_directories(m_dir / "elsewhere");
    const fs::path hardLink = m_dir / "elsewhere" / "brantle-share";
    // A hard link is the same file reached from a folder that is not ours, so the folder decides,
    // not the file's content.
    fs::create_hard_link(share, hardLink);
    const std::string firefoxScope = std::string(appSlice) + "app-flatpak-org.mozilla.firefox-9.scope";

    process(2000, 1, share);
    process(2001, 1, hardLink.string());
    process(2002, 1, share);
    // The preload and audit rows: an entry with a value rejects the process, while empty values
    // and look-alike names (2004) do not.
    environment(2002, "HOME=/home/u\0LD_PRELOAD=/tmp/evil.so\0"s);
    process(2003, 1, share);
    environment(2003, "LD_AUDIT=/tmp/evil.so\0"s);
    process(2004, 1, share);
    environment(2004, "LD_PRELOAD=\0XLD_AUDIT=x\0"s);
    process(2005, 1, share);
    // With no environ the process cannot be checked, and it is rejected.
    fs::remove(m_dir / "proc" / "2005" / "environ");
    process(2010, 1, share);
    environment(2010, "LD_LIBRARY_PATH=/tmp/evil\0"s);
    process(2011, 1, share);
    environment(2011, "HOME=/home/u\0GCONV_PATH=/tmp/evil\0"s);
    process(2012, 1, share);
    environment(2012, "GIO_EXTRA_MODULES=/tmp/evil\0"s);
    process(2013, 1, share);
    environment(2013, "LD_LIBRARY_PATH=\0LD_LIBRARY_PATHS=x\0MY_LD_PRELOAD=x\0"s);
    process(2014, 1, share);
    // Both ":" and ";" split the path here, and a missing folder under /usr/lib is accepted, since
    // only the writability of the system folders counts.
    environment(2014, "LD_LIBRARY_PATH=/usr/lib:/usr/lib/no-such-folder;/\0"s);
    process(2015, 1, share);
    // The trailing empty entry means the working folder.
    environment(2015, "LD_LIBRARY_PATH=/usr/lib:\0"s);
    process(2016, 1, share);
    // The ".." entries lead to /tmp, so the path is judged by where it resolves, not by how it
    // starts.
    environment(2016, "LD_LIBRARY_PATH=/usr/lib/../../tmp\0"s);
    process(2017, 1, share);
    environment(2017, "LD_LIBRARY_PATH=lib\0"s);
    process(2018, 1, share);
    environment(2018, "LD_LIBRARY_PATH=$ORIGIN/../lib\0"s);
    // a folder of a user's (of another one when the test runs as root, who owns every folder it makes)
    const fs::path users = m_dir / "lib";
    fs::create_directories(users);
    // Root owns every folder it makes, so the folder is handed to a user id other than root to
    // make it another user's.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(users.c_str(), 65534, 65534), 0);
    }
    process(2019, 1, share);
    environment(2019, "LD_LIBRARY_PATH="s + users.string() + "\0"s);
    // 2006 made its own namespace, so its sandbox claim fails. 2007 shares ours and is believed.
    // 2008 is still named through its application unit. 2009 has no namespace link to read.
    process(2006, 1, "/opt/unknown/tool", {}, "org.mozilla.firefox");
    ownUserNamespace(2006);
    process(2007, 1, "/opt/unknown/tool", {}, "org.mozilla.firefox");
    process(2008, 1, "/app/lib/firefox/firefox", firefoxScope, "org.mozilla.firefox");
    ownUserNamespace(2008);
    process(2009, 1, "/opt/unknown/tool", {}, "org.mozilla.firefox");
    fs::remove(m_dir / "proc" / "2009" / "ns" / "user");

    struct Case {
        int pid;
        std::optional<std::string> expected;
        const char *why;
    };
    const Case cases[] = {
        {2000, "com.gantrix.Brantle.share", "the installed file, run as it is"},
        {2001, std::nullopt, "a hard link elsewhere is the same file in a folder that is not ours"},
        {2002, std::nullopt, "a library preloaded into the real file"},
        {2003, std::nullopt, "an audit library loaded into the real file"},
        {2004, "com.gantrix.Brantle.share", "empty or look-alike variables load nothing"},
        {2005, std::nullopt, "an environment that cannot be read"},
        {2006, std::nullopt, "a sandbox claim from a user namespace the process could have made"},
        {2007, "org.mozilla.firefox", "a sandbox claim from our own user namespace"},
        {2008, "org.mozilla.firefox", "a sandbox of its own still has its application unit"},
        {2009, std::nullopt, "a process whose user namespace cannot be read"},
        {2010, std::nullopt, "a library search path of the user's"},
        {2011, std::nullopt, "character-set converter modules of the user's"},
        {2012, std::nullopt, "GIO modules of the user's"},
        {2013, "com.gantrix.Brantle.share", "an empty search path and look-alike names"},
        {2014, "com.gantrix.Brantle.share", "a search path of system folders only root can write"},
        {2015, std::nullopt, "an empty entry: the working folder"},
        {2016, std::nullopt, "a folder anyone may write, reached through system folders"},
        {2017, std::nullopt, "a relative folder"},
        {2018, std::nullopt, "a folder the loader works out"},
        {2019, std::nullopt, "a folder of the user's"},
    };
    // These cases use appOf, so each process is judged by itself.
    const ProcessIdentity id = identity();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(id.appOf(c.pid), c.expected);
    }
}

namespace
{

// The desktop's own registry, counting how often every application is listed.
class CountingRegistry final : public AppRegistry
{
public:
    // Passes every call through to the live registry and counts only the calls of allApps, the
    // full listing the next test limits.
    std::vector<DesktopApp> appsForScheme(std::string_view scheme) const override
    {
        return live().appsForScheme(scheme);
    }
    std::optional<DesktopApp> defaultForScheme(std::string_view scheme) const override
    {
        return live().defaultForScheme(scheme);
    }
    std::vector<DesktopApp> appsForFile(const std::string &path) const override { return live().appsForFile(path); }
    std::optional<DesktopApp> defaultForFile(const std::string &path) const override
    {
        return live().defaultForFile(path);
    }
    std::optional<DesktopApp> appById(std::string_view appId) const override { return live().appById(appId); }
    std::optional<DesktopApp> appAtPath(const std::string &file) const override { return live().appAtPath(file); }
    std::vector<DesktopApp> allApps() const override
    {
        ++listings;
        return live().allApps();
    }
    gantrix::Expected<void> setDefaultForScheme(const std::string &file, std::string_view scheme) override
    {
        return live().setDefaultForScheme(file, scheme);
    }
    gantrix::Expected<void> forgetForScheme(const std::string &file, std::string_view scheme) override
    {
        return live().forgetForScheme(file, scheme);
    }

    // Mutable because allApps is const.
    mutable int listings = 0;

private:
    static AppRegistry &live() { return liveAppRegistry(); }
};

} // namespace

// The first lookup lists the applications once, and later lookups reuse that list until the
// desktop reports a change. After the change the new entry is found, and further lookups list
// nothing again.
TEST_F(ProcessIdentityTest, ListsTheApplicationsOnlyAfterTheirListChanged)
{
    // No registry entry runs this file yet, so the first lookups find no sender.
    process(80, 1, "/opt/late/mail");
    process(90, 80, "/usr/bin/dash");
    CountingRegistry desktop;
    const ProcessIdentity id(desktop, "com.gantrix.Brantle", (m_dir / "proc").string(), {m_own});

    EXPECT_EQ(id.senderApp(90), std::nullopt);
    EXPECT_EQ(id.senderApp(90), std::nullopt);
    EXPECT_TRUE(runningApps(id).empty());
    EXPECT_TRUE(id.pidsOf("org.example.Mail").empty());
    EXPECT_EQ(desktop.listings, 1) << "a second link, the running applications and their processes list none again";

    // installed while this program runs: known once the desktop told of the change (a name of its own each run, as
    // the desktop folders outlive a run, and a scheme no other test lists)
    static int run = 0;
    const std::string lateId = "org.example.LateMail" + std::to_string(++run);
    const TempDesktop::FakeApp late =
        TempDesktop::writeFakeApp(lateId, "Late Mail", "x-scheme-handler/x-late-mail", "%u");
    fs::remove(m_dir / "proc" / "80" / "exe");
    // Points process 80 at the new entry's script, so its program file now matches the new
    // application.
    fs::create_symlink(late.script, m_dir / "proc" / "80" / "exe");
    // Polls because the change notice arrives later; each poll's senderApp may list again.
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return id.senderApp(90) == std::optional<std::string>(lateId);
    }));
    const int afterChange = desktop.listings;
    // At least one listing was made after the change.
    EXPECT_GE(afterChange, 2);
    EXPECT_EQ(id.senderApp(90), lateId);
    EXPECT_EQ(runningApps(id), std::vector<std::string>{lateId});
    EXPECT_EQ(id.pidsOf(lateId), std::vector<int>{80});
    EXPECT_EQ(desktop.listings, afterChange) << "known programs are not listed again";
}
