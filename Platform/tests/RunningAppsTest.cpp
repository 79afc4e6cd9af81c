// Tests of RunningApps: known applications in process order, other users and sessions left out.
#include "Platform/RunningApps.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Platform/ProcessIdentity.h"
#include "TempDesktop.h"
#include "testsupport/FakeAppRegistry.h"

namespace fs = std::filesystem;

TEST(RunningApps, ListsKnownApplicationsInProcessOrder)
{
    // Each test gets a folder of its own, so the fake binaries and the fake proc tree below never
    // meet another test's files.
    const fs::path dir = TempDesktop::folderForThisTest();
    fs::create_directories(dir / "bin");
    // Writes a real file for each program, because every fake process's exe is a symbolic link to
    // one of these paths and the path string is what the registry entries name.
    const auto program = [&](const std::string &name) {
        const fs::path file = dir / "bin" / name;
        std::ofstream(file) << "binary";
        return file.string();
    };
    const std::string mail = program("mail-app");
    // Registered below as the desktop ID of "com.gantrix.Brantle", the same ID given to
    // ProcessIdentity, so its process is expected to be left out of the list.
    const std::string own = program("brantle");
    const std::string other = program("unknown-tool");

    testsupport::FakeAppRegistry registry;
    for (const auto &[desktopId, exec] :
        {std::pair{"org.example.Mail.desktop", mail}, {"com.gantrix.Brantle.desktop", own}}) {
        platform::DesktopApp app;
        app.desktopId = desktopId;
        // The Exec line carries a field code after the program, so the match is expected to use
        // the program path and not the whole line.
        app.exec = exec + " %u";
        registry.add(app);
    }
    // every process shares this process's user namespace
    fs::create_directories(dir / "proc" / "self" / "ns");
    std::ofstream(dir / "proc" / "self" / "ns" / "user") << "user namespace";
    // Builds one fake proc entry: a user-namespace link to the same file as self's, an exe link, a
    // stat line starting with the pid, a cgroup in session 2 for every process, and, when a
    // Flatpak name is given, a .flatpak-info under root naming that app.
    const auto process = [&](const std::string &pid, const std::string &exe, const std::string &flatpak = {}) {
        const fs::path folder = dir / "proc" / pid;
        fs::create_directories(folder / "ns");
        fs::create_symlink(dir / "proc" / "self" / "ns" / "user", folder / "ns" / "user");
        fs::create_symlink(exe, folder / "exe");
        std::ofstream(folder / "stat") << pid << " (x) S 1 1 1 0";
        std::ofstream(folder / "cgroup") << "0::/user.slice/session-2.scope\n";
        if (!flatpak.empty()) {
            fs::create_directories(folder / "root");
            std::ofstream(folder / "root" / ".flatpak-info") << "[Application]\nname=" << flatpak << "\n";
        }
    };
    // Pids are made out of numeric order. The expected list follows numeric order: 7 Mail, 9 Chat,
    // 12 dropped (unknown binary, no Flatpak info), 15 dropped (this program's own ID), 30 Mail.
    process("30", mail);
    process("7", mail);
    // The binary matches no entry, but the .flatpak-info name is expected to stand for the
    // application.
    process("9", other, "org.example.Chat");
    process("12", other);
    process("15", own);

    // Mail appears twice, once per process, so the result is per process and not a set of
    // applications.
    EXPECT_EQ(
        platform::runningApps(platform::ProcessIdentity(registry, "com.gantrix.Brantle", (dir / "proc").string())),
        (std::vector<std::string>{"org.example.Mail", "org.example.Chat", "org.example.Mail"}));
    // A proc folder that does not exist is expected to give an empty list, not a failure.
    EXPECT_TRUE(
        platform::runningApps(platform::ProcessIdentity(registry, "com.gantrix.Brantle", (dir / "missing").string()))
            .empty());
}

TEST(RunningApps, LeavesOutOtherUsersAndOtherSessions)
{
    const fs::path dir = TempDesktop::folderForThisTest();
    fs::create_directories(dir / "bin");
    const fs::path mail = dir / "bin" / "mail-app";
    std::ofstream(mail) << "binary";

    testsupport::FakeAppRegistry registry;
    platform::DesktopApp app;
    app.desktopId = "org.example.Mail.desktop";
    app.exec = mail.string() + " %u";
    registry.add(app);

    // Each case is one process's status, cgroup and environ; listed says whether it counts as
    // being in this session.
    struct Process {
        const char *label;
        std::string status; ///< empty: unreadable
        std::string cgroup;
        std::string environ; ///< NAME=value entries, NUL-separated
        bool listed;
    };
    using namespace std::string_literals;
    // Uid 1000 in every field; only the uid differs for the other-user case.
    const std::string mine = "Name:\tx\nUid:\t1000\t1000\t1000\t1000\n";
    const std::string session = "0::/user.slice/user-1000.slice/session-2.scope\n";
    // The std::string literal suffix keeps the embedded NUL separators, which a plain char array
    // would cut off at the first one.
    const std::string desktop = "DISPLAY=:1\0WAYLAND_DISPLAY=wayland-1\0XDG_SESSION_ID=2\0"s;
    // "nothing readable" is expected to be listed: missing facts do not exclude a process. The
    // service-manager case shows a cgroup outside any session scope, with DISPLAY ":1.0" matching
    // ":1", still counts. Each excluded case differs from this session in just one fact.
    const std::vector<Process> processes{
        {"this session", mine, session, desktop, true},
        {"the user's service manager",
            mine,
            "0::/user.slice/user-1000.slice/user@1000.service/app.slice/x.scope\n",
            "DISPLAY=:1.0\0"s,
            true},
        {"nothing readable", "", "", "", true},
        {"another user", "Name:\tx\nUid:\t1001\t1001\t1001\t1001\n", session, desktop, false},
        {"another login session", mine, "0::/user.slice/user-1000.slice/session-5.scope\n", "", false},
        {"another X display", mine, "0::/\n", "DISPLAY=:7\0"s, false},
        {"another Wayland socket", mine, "", "WAYLAND_DISPLAY=wayland-2\0"s, false},
        {"another session id", mine, "", "XDG_SESSION_ID=9\0"s, false},
    };
    // An empty status is left unwritten so the file is missing, not empty. environ is written in
    // binary mode so the NUL bytes reach the file as they are.
    const auto write = [](const fs::path &folder, const Process &p) {
        fs::create_directories(folder);
        if (!p.status.empty()) {
            std::ofstream(folder / "status") << p.status;
        }
        std::ofstream(folder / "cgroup") << p.cgroup;
        std::ofstream(folder / "environ", std::ios::binary) << p.environ;
        std::ofstream(folder / "stat") << folder.filename().string() << " (x) S 1 1 1 0";
    };
    const fs::path proc = dir / "proc";
    // self gets the first case, so "this session" is the reference every other process is compared
    // with.
    write(proc / "self", processes.front());
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        // Pids 100 upward keep the cases in order, so the expected list is built in the same order
        // runningApps is expected to return.
        const fs::path folder = proc / std::to_string(100 + i);
        write(folder, processes[i]);
        fs::create_symlink(mail, folder / "exe");
        SCOPED_TRACE(processes[i].label);
        // Checks the session comparison directly per case, then the aggregate list below must hold
        // exactly the listed ones.
        EXPECT_EQ(
            platform::SessionMark::of((proc / "self").string()).sameSession(platform::SessionMark::of(folder.string())),
            processes[i].listed);
        if (processes[i].listed) {
            expected.push_back("org.example.Mail");
        }
    }
    EXPECT_EQ(platform::runningApps(platform::ProcessIdentity(registry, "com.gantrix.Brantle", proc.string())),
        expected);
}

TEST(RunningApps, RegularAppsAreTheOnesALauncherShows)
{
    const fs::path dir = TempDesktop::folderForThisTest();
    struct Case {
        const char *id;
        // With "-" no file is written and app.path stays empty, so the entry exists in the
        // registry with no desktop file to read.
        std::string extra; ///< lines added to the entry; none written when "-"
        bool regular;
    };
    const Case cases[] = {
        {"org.example.Editor", "", true},
        {"org.example.Hidden", "NoDisplay=true\n", false},
        {"org.example.Removed", "Hidden=true\n", false},
        {"openbox", "NoDisplay=false\nX-GNOME-Provides=windowmanager\n", false},
        {"tint2", "X-GNOME-Provides=panel\n", false},
        {"org.example.Elsewhere", "OnlyShowIn=NoSuchDesktop;\n", false},
        {"org.example.NoEntry", "-", false},
    };
    testsupport::FakeAppRegistry registry;
    for (const Case &c : cases) {
        platform::DesktopApp app;
        app.desktopId = std::string(c.id) + ".desktop";
        app.id = c.id;
        // Every written entry is a valid application; only the extra lines decide the case.
        if (c.extra != "-") {
            app.path = (dir / app.desktopId).string();
            std::ofstream(app.path) << "[Desktop Entry]\nType=Application\nName=" << c.id << "\nExec=true\n" << c.extra;
        }
        registry.add(app);
    }
    // An entry is expected not to count as regular when it is hidden, removed, provides a window
    // manager or panel, is shown only on another desktop, or has no file.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(platform::isRegularApp(registry, c.id), c.regular);
    }
    // An ID the registry does not know is not regular either.
    EXPECT_FALSE(platform::isRegularApp(registry, "org.example.Unknown"));
}
