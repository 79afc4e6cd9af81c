// Tests of DesktopLauncher: arguments untouched, links, activation tokens, scripts and argument limits.
#include "Platform/DesktopLauncher.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Platform/GioAppRegistry.h"
#include "TempDesktop.h"
#include "testsupport/RecordingPrograms.h"

namespace fs = std::filesystem;
using namespace platform;

namespace
{

// Contains spaces, both kinds of quote, $( ), backticks, a semicolon and an ampersand. Any shell
// or desktop-entry quoting on the way would split or change it, and /tmp/owned appearing would
// show that a shell ran part of it.
const std::string nastyLink = "https://example.com/a b?q=\"x\"&y='z';$(touch /tmp/owned)`id` ; rm -rf ~";

// Filled by the completion: told once it has run, and error holding the failure or cleared on
// success.
struct Outcome {
    bool told = false;
    std::optional<gantrix::Error> error;
};

Launcher::Completion record(Outcome &outcome)
{
    // The completion keeps a reference, so the Outcome must outlive the launcher's answer. Each
    // test waits for told while the Outcome is still in scope.
    return [&outcome](const gantrix::Expected<void> &started) {
        outcome.told = true;
        if (started) {
            outcome.error.reset();
            return;
        }
        outcome.error = started.error();
    };
}

DesktopApp entry(const std::string &path, const std::string &exec)
{
    // Only path and exec are set, so an entry that exists nowhere on disk can be handed to the
    // launcher to test failures.
    DesktopApp app;
    app.path = path;
    app.exec = exec;
    return app;
}

// The links of every start, sorted.
std::vector<std::string> linksOf(const std::vector<std::vector<std::string>> &starts)
{
    std::vector<std::string> links;
    for (const std::vector<std::string> &start : starts) {
        links.insert(links.end(), start.begin(), start.end());
    }
    // Sorting makes the result independent of the order of the starts and of how the links were
    // split among them.
    std::sort(links.begin(), links.end());
    return links;
}

DesktopApp appOf(const TempDesktop::FakeApp &fake)
{
    // Reading through the registry gives the same DesktopApp the program would get from the file.
    // An entry that cannot be found throws and fails the test.
    const auto app = GioAppRegistry().appAtPath(fake.desktopFile.string());
    if (!app) {
        throw std::runtime_error("fake application not found");
    }
    return *app;
}

} // namespace

TEST(DesktopLauncher, LaunchPassesEachArgumentUntouched)
{
    // The entry's own argument comes before the passed ones, as the expected list below shows.
    const auto fake = TempDesktop::writeFakeApp("launch-args", "Args", "", "--from-entry %U");
    // These values belong to this process and must not reach the program; the environment checks
    // below confirm that.
    setenv("DESKTOP_STARTUP_ID", "stale-token", 1);
    setenv("CHROME_DESKTOP", "brantle.desktop", 1);

    Outcome outcome;
    // Arguments go in as a list, so the option containing a space and nastyLink must each arrive
    // as exactly one argument.
    DesktopLauncher().launch(appOf(fake),
        {"--profile-directory=Profile 2", "--incognito", nastyLink},
        true,
        {},
        record(outcome));
    // the answer never comes before the call returned
    EXPECT_FALSE(outcome.told);
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return outcome.told && fs::exists(fake.argsFile);
    }));
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(TempDesktop::readArgs(fake.argsFile),
        (std::vector<std::string>{"--from-entry", "--profile-directory=Profile 2", "--incognito", nastyLink}));

    const std::string env = TempDesktop::readText(fake.envFile);
    EXPECT_EQ(env.find("DESKTOP_STARTUP_ID="), std::string::npos);
    EXPECT_EQ(env.find("CHROME_DESKTOP="), std::string::npos);
    // HOME shows that the rest of the environment still passes, and only the two variables are
    // dropped.
    EXPECT_NE(env.find("HOME="), std::string::npos);
    unsetenv("DESKTOP_STARTUP_ID");
    unsetenv("CHROME_DESKTOP");
    // If a shell had run any part of nastyLink, its touch would have created this file.
    EXPECT_FALSE(fs::exists("/tmp/owned"));
}

TEST(DesktopLauncher, OpenHandsTheLinkToTheEntry)
{
    const auto fake = TempDesktop::writeFakeApp("open-link", "Opener", "", "%u");
    setenv("XDG_ACTIVATION_TOKEN", "stale-token", 1);
    Outcome outcome;
    DesktopLauncher().open(appOf(fake), {"https://example.com/page?x=1"}, true, {}, record(outcome));
    EXPECT_FALSE(outcome.told);
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return outcome.told && fs::exists(fake.argsFile);
    }));
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(TempDesktop::readArgs(fake.argsFile), (std::vector<std::string>{"https://example.com/page?x=1"}));
    // The stale token from this process is dropped for a link open as well.
    EXPECT_EQ(TempDesktop::readText(fake.envFile).find("XDG_ACTIVATION_TOKEN="), std::string::npos);
    unsetenv("XDG_ACTIVATION_TOKEN");
}

TEST(DesktopLauncher, OpensLinksAsTheDesktopsOwnLaunchWould)
{
    // lines a single start takes are filled in here; the rest go through the desktop's own launch: same result
    const std::vector<std::string> two{"https://a.example/?q=%U", "https://b.example/"};
    struct Case {
        std::string name;
        std::string execTail;
        std::vector<std::string> links;
        std::vector<std::vector<std::string>> expected; ///< the arguments of each start, in any order
    };
    // "%U" gives one start with both links, "%u" one start per link, fixed options stay before the
    // link, and a quoted word loses its quotes but stays one argument. The first link carries a
    // literal %U that must not be expanded.
    const std::vector<Case> cases{
        {"all-at-once", "%U", two, {two}},
        {"one-each", "%u", two, {{two[0]}, {two[1]}}},
        {"with-options", "--new-window %u", {two[1]}, {{"--new-window", two[1]}}},
        {"quoted", "'--profile=A B' %u", {two[1]}, {{"--profile=A B", two[1]}}},
    };
    // The Launched signal comes over the session bus; without a bus the test stops here.
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    std::map<std::string, std::size_t> launched;
    // Every Launched signal on the GIO desktop-app path, from any sender, adds one to a count
    // keyed by the desktop file it names.
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus,
        nullptr,
        "org.gtk.gio.DesktopAppInfo",
        "Launched",
        "/org/gtk/gio/DesktopAppInfo",
        nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection *,
            const gchar *,
            const gchar *,
            const gchar *,
            const gchar *,
            GVariant *body,
            gpointer data) {
            // The first value of the signal is the desktop file path as a byte string. The child
            // value is unreffed once read.
            GVariant *file = g_variant_get_child_value(body, 0);
            // operator[] starts a file seen for the first time at zero.
            ++(*static_cast<std::map<std::string, std::size_t> *>(data))[g_variant_get_bytestring(file)];
            g_variant_unref(file);
        },
        &launched,
        nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto fake = TempDesktop::writeFakeApp("open-" + c.name, "Opener", "", c.execTail);
        const testsupport::RecordingProgram recorder{fake.script.parent_path().parent_path() / "bin"
                / fake.script.filename(),
            fake.argsFile.parent_path(),
            fake.script.stem().string()};
        Outcome outcome;
        // Not brought to the front and given no tokens, so only the entry decides how the links
        // are split.
        DesktopLauncher().open(appOf(fake), c.links, false, {}, record(outcome));
        ASSERT_TRUE(TempDesktop::waitUntil([&] {
            // The start count is part of the wait, so the comparison below sees every start and
            // not just the answer.
            return outcome.told && recorder.starts().size() == c.expected.size() && fs::exists(fake.envFile);
        }));
        EXPECT_FALSE(outcome.error);
        auto starts = recorder.starts();
        std::sort(starts.begin(), starts.end());
        auto expected = c.expected;
        std::sort(expected.begin(), expected.end());
        // Both sides are sorted, so starts may arrive in any order.
        EXPECT_EQ(starts, expected);
        // the program learns which entry started it, as any desktop launch tells it
        const std::string env = "\n" + TempDesktop::readText(fake.envFile);
        EXPECT_NE(env.find("\nGIO_LAUNCHED_DESKTOP_FILE=" + fake.desktopFile.string() + "\n"), std::string::npos);
        // and those that follow launches on the session bus hear of each start
        EXPECT_TRUE(TempDesktop::waitUntil([&] {
            // Each case writes its own entry file, so its count starts at zero and must reach
            // exactly one per start.
            return launched[fake.desktopFile.string()] == c.expected.size();
        }));
    }
    // Unsubscribing before launched goes out of scope keeps the callback from writing to a map
    // that no longer exists.
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_object_unref(bus);
}

// Opens held together (a quit with many links) go to each program in as few starts as its entry allows; every
// request hears how its start went.
TEST(DesktopLauncher, HeldOpensGoTogetherToEachProgram)
{
    struct Open {
        bool several; ///< to the entry that takes several links in one start, else to the one that takes one
        std::string link;
        bool front = false; ///< brought to the front with the click's tokens
    };
    struct Case {
        std::string name;
        std::vector<Open> opens;
        std::vector<std::vector<std::string>> severalStarts; ///< the arguments of each start, in any order
        std::vector<std::vector<std::string>> oneStarts;
        /// the stack's limit while the opens are made (the system's limit on arguments is a quarter of it), with
        /// the starts then cut where the limit falls: only the links they carry are compared; 0 leaves it
        rlim_t stack = 0;
    };
    const std::string a = "https://a.example/", b = "https://b.example/", c = "https://c.example/";
    std::vector<Open> many;
    std::vector<std::string> first;
    // The loop runs linksPerStart + 1 times. The first linksPerStart links fill one start, and the
    // extra one needs a second.
    for (std::size_t i = 0; i <= DesktopLauncher::linksPerStart; ++i) {
        many.push_back(Open{true, "https://many.example/" + std::to_string(i)});
        if (i < DesktopLauncher::linksPerStart) {
            first.push_back(many.back().link);
        }
    }
    // a hundred links of 2,500 bytes: within 256 KiB, but twice what a program may start with under a small stack
    std::vector<Open> wide;
    std::vector<std::string> wideLinks;
    for (std::size_t i = 0; i < DesktopLauncher::linksPerStart; ++i) {
        wide.push_back(Open{true, "https://wide.example/" + std::to_string(1000 + i) + std::string(2475, 'w')});
        wideLinks.push_back(wide.back().link);
    }
    // In mixed, the several-link entry gets a and c in one start and the one-link entry gets a
    // start per link. In tokens-apart, the open brought to the front with tokens gets its own
    // start. In argument-limit, a 512 KiB stack leaves 128 KiB for arguments, less than the wide
    // links need together.
    const std::vector<Case> cases{
        {"mixed", {{true, a}, {false, b}, {true, c}, {false, c}}, {{a, c}}, {{b}, {c}}},
        {"tokens-apart", {{true, a}, {true, b, true}, {true, c}}, {{a, c}, {b}}, {}},
        {"bounded", many, {first, {many.back().link}}, {}},
        {"argument-limit", wide, {wideLinks}, {}, 512 * 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto several = TempDesktop::writeFakeApp("held-several-" + c.name, "Several", "", "%U");
        const auto one = TempDesktop::writeFakeApp("held-one-" + c.name, "One", "", "%u");
        const auto recorderOf = [](const TempDesktop::FakeApp &fake) {
            return testsupport::RecordingProgram{fake.script.parent_path().parent_path() / "bin"
                    / fake.script.filename(),
                fake.argsFile.parent_path(),
                fake.script.stem().string()};
        };
        const testsupport::RecordingProgram severalRecorder = recorderOf(several);
        const testsupport::RecordingProgram oneRecorder = recorderOf(one);
        DesktopLauncher launcher;
        // Sized before any open, so the references kept by record stay valid; growing the vector
        // later would move the Outcomes.
        std::vector<Outcome> outcomes(c.opens.size());
        rlimit stack{};
        ASSERT_EQ(::getrlimit(RLIMIT_STACK, &stack), 0);
        // Restores the original stack limit when the case ends, including when an ASSERT returns
        // early.
        const std::unique_ptr<rlimit, void (*)(rlimit *)> restored(&stack, [](rlimit *before) {
            ::setrlimit(RLIMIT_STACK, before);
        });
        if (c.stack > 0) {
            rlimit small = stack;
            small.rlim_cur = c.stack;
            // Only the soft limit is lowered; the hard limit stays, so the restore can raise it
            // again.
            ASSERT_EQ(::setrlimit(RLIMIT_STACK, &small), 0);
        }
        // Between hold and flush the opens are only gathered. flush sends them out as grouped
        // starts.
        launcher.hold();
        for (std::size_t i = 0; i < c.opens.size(); ++i) {
            const Open &open = c.opens[i];
            launcher.open(appOf(open.several ? several : one),
                {open.link},
                open.front,
                open.front ? Activation{"wl-token-1", {}} : Activation{},
                record(outcomes[i]));
        }
        launcher.flush();
        // The several-link entry is compared by link count, since under the stack limit its starts
        // are split in ways that are not fixed. The one-link entry is compared by start count.
        ASSERT_TRUE(TempDesktop::waitUntil([&] {
            return std::all_of(outcomes.begin(),
                       outcomes.end(),
                       [](const Outcome &outcome) {
                           return outcome.told;
                       })
                && linksOf(severalRecorder.starts()).size() == linksOf(c.severalStarts).size()
                && oneRecorder.starts().size() == c.oneStarts.size();
        })) << "not every request was told, or not every start came";
        for (const Outcome &outcome : outcomes) {
            // gtest builds the message only when the check fails, which is when an error is
            // present.
            EXPECT_FALSE(outcome.error) << outcome.error->describe();
        }
        for (const auto &[recorder, expected] :
            {std::pair{&severalRecorder, c.severalStarts}, std::pair{&oneRecorder, c.oneStarts}}) {
            auto starts = recorder->starts();
            if (c.stack > 0) {
                // cut where the limit falls: every link once, in starts each within the limit
                EXPECT_EQ(linksOf(starts), linksOf(expected)) << recorder->name;
                // The one expected start must arrive as at least two, which shows the limit
                // actually split it.
                EXPECT_GE(starts.size(), 2 * expected.size()) << recorder->name;
                continue;
            }
            std::sort(starts.begin(), starts.end());
            auto sorted = expected;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(starts, sorted) << recorder->name;
        }
    }
}

TEST(DesktopLauncher, TheClicksTokensReachOnlyAProgramBroughtToTheFront)
{
    // the tokens this process was started with never pass on; the click's do, and only to the front
    setenv("XDG_ACTIVATION_TOKEN", "stale-token", 1);
    setenv("DESKTOP_STARTUP_ID", "stale-id", 1);
    // Per the expected values, the first token goes out as XDG_ACTIVATION_TOKEN and the second as
    // DESKTOP_STARTUP_ID.
    const Activation click{"wl-token-1", "host-brantle-1_TIME42"};
    struct Case {
        std::string name;
        bool viaOpen;
        bool activate;
        std::string expectedToken; ///< "" when the variable must be absent
        std::string expectedId;
    };
    // Both open and launch are checked: a program brought to the front gets both tokens, and one
    // left in the background gets neither.
    const std::vector<Case> cases{
        {"open-front", true, true, "wl-token-1", "host-brantle-1_TIME42"},
        {"open-background", true, false, "", ""},
        {"launch-front", false, true, "wl-token-1", "host-brantle-1_TIME42"},
        {"launch-background", false, false, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto fake = TempDesktop::writeFakeApp("tokens-" + c.name, "Tokens", "", "%u");
        Outcome outcome;
        if (c.viaOpen) {
            DesktopLauncher().open(appOf(fake), {"https://example.com/"}, c.activate, click, record(outcome));
        } else {
            DesktopLauncher().launch(appOf(fake), {"https://example.com/"}, c.activate, click, record(outcome));
        }
        ASSERT_TRUE(TempDesktop::waitUntil([&] {
            // The file must have content, not just exist, before it is read.
            return outcome.told && fs::exists(fake.envFile) && !TempDesktop::readText(fake.envFile).empty();
        }));
        const std::string env = "\n" + TempDesktop::readText(fake.envFile);
        const auto has = [&env](const std::string &entry) {
            return env.find("\n" + entry + "\n") != std::string::npos;
        };
        // Neither stale value may appear under any variable name.
        EXPECT_EQ(env.find("stale-"), std::string::npos);
        // With an empty expected value this looks for "NAME=" with nothing after it and requires
        // that line to be absent. With a value, the full line must be present.
        EXPECT_EQ(has("XDG_ACTIVATION_TOKEN=" + c.expectedToken), !c.expectedToken.empty());
        EXPECT_EQ(has("DESKTOP_STARTUP_ID=" + c.expectedId), !c.expectedId.empty());
    }
    unsetenv("XDG_ACTIVATION_TOKEN");
    unsetenv("DESKTOP_STARTUP_ID");

    // Refused: empty, a space, a newline that would begin a new variable, a NUL kept by the
    // three-byte view, and a byte above 0x7F.
    for (const std::string_view bad : {std::string_view(""),
             std::string_view("a b"),
             std::string_view("a\nB=c"),
             std::string_view("a\0b", 3),
             std::string_view("t\xc3\xa9")}) {
        EXPECT_EQ(Activation::checked(bad), "");
    }
    // 513 characters are refused, even though each character on its own is allowed.
    EXPECT_EQ(Activation::checked(std::string(513, 'x')), "");
    // Letters, digits, slashes, dashes and underscores pass unchanged.
    EXPECT_EQ(Activation::checked("gnome-shell/Firefox/1234-0-host_TIME99"), "gnome-shell/Firefox/1234-0-host_TIME99");
}

TEST(DesktopLauncher, ReportsWhatCouldNotStart)
{
    struct Case {
        std::string name;
        DesktopApp app;
        gantrix::ErrorKind expected;
    };
    // A program path or name that cannot be found, or an exec line holding only a field code,
    // reports missing. A folder given as the program reports platform.
    const std::vector<Case> cases{
        {"missing program", entry("/nowhere/gone.desktop", "/nowhere/gone-browser %u"), gantrix::ErrorKind::missing},
        {"missing in PATH", entry("/nowhere/gone.desktop", "no-such-browser-here %u"), gantrix::ErrorKind::missing},
        {"no command line", entry("/nowhere/empty.desktop", "%u"), gantrix::ErrorKind::missing},
        {"not a program", entry("/nowhere/dir.desktop", TempDesktop::root().string()), gantrix::ErrorKind::platform},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome launched;
        DesktopLauncher().launch(c.app, {"https://example.com"}, true, {}, record(launched));
        ASSERT_TRUE(TempDesktop::waitUntil([&] {
            return launched.told;
        }));
        ASSERT_TRUE(launched.error);
        EXPECT_EQ(launched.error->kind(), c.expected) << launched.error->message();
    }
    Outcome opened;
    // With an empty exec line, open also reports missing.
    DesktopLauncher().open(entry("/nowhere/gone.desktop", ""), {"https://example.com"}, true, {}, record(opened));
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return opened.told;
    }));
    ASSERT_TRUE(opened.error);
    EXPECT_EQ(opened.error->kind(), gantrix::ErrorKind::missing);
}

TEST(DesktopLauncher, RunsScriptsWithTheLinkAsArgument)
{
    const fs::path dir = TempDesktop::root() / "scripts";
    fs::create_directories(dir);
    const fs::path out = dir / "out";
    auto write = [&](const std::string &name, const std::string &body, bool executable) {
        const fs::path file = dir / name;
        std::ofstream(file) << body;
        fs::permissions(file, executable ? fs::perms::owner_all : (fs::perms::owner_read | fs::perms::owner_write));
        return file.string();
    };
    // Writes $0 and then each argument, each followed by a NUL, so readArgs can split them even
    // though nastyLink contains spaces and quotes.
    const std::string record = "printf '%s\\0' \"$0\" \"$@\" > '" + out.string() + "'\n";
    struct Case {
        std::string name;
        std::string path;
        bool ok;
        std::vector<std::string> args; // what $0 and the arguments were; empty when nothing ran
    };
    const std::string executable = write("run.sh", "#!/bin/sh\n" + record, true);
    const std::string plain = write("plain.sh", record, false);
    // Records its arguments before exiting with 3, so this case fails yet still expects the
    // arguments.
    const std::string failing = write("fail.sh", "#!/bin/sh\n" + record + "exit 3\n", true);
    // A readable file without execute permission is run through the shell, which still reports the
    // script's path as $0.
    const std::vector<Case> cases{
        {"executable gets the link alone", executable, true, {executable, nastyLink}},
        {"readable runs through the shell", plain, true, {plain, nastyLink}},
        {"non-zero status fails", failing, false, {failing, nastyLink}},
        {"missing file fails", (dir / "none.sh").string(), false, {}},
        {"a folder is refused", dir.string(), false, {}},
        {"a name that is no full path is refused", "scripts/run.sh", false, {}},
        {"a name like an option is refused", "-c", false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so a case that runs nothing leaves no file and readArgs gives
        // an empty list.
        fs::remove(out);
        std::optional<bool> ended;
        // The callback gets false both when the script cannot run and when it exits with a
        // non-zero status.
        DesktopLauncher().runScript(c.path, nastyLink, [&](bool ok) {
            ended = ok;
        });
        ASSERT_TRUE(TempDesktop::waitUntil([&] {
            return ended.has_value();
        }));
        EXPECT_EQ(*ended, c.ok);
        EXPECT_EQ(TempDesktop::readArgs(out), c.args);
    }
}

TEST(DesktopLauncher, SaysWhyAScriptCannotRun)
{
    const fs::path dir = TempDesktop::folderForThisTest();
    const fs::path file = dir / "ok.sh";
    // Created with default permissions and never made executable, yet expected to pass.
    std::ofstream(file) << "true\n";
    const fs::path link = dir / "link.sh";
    fs::create_symlink(file, link);
    struct Case {
        std::string path;
        std::string problem; ///< a piece of the reason; empty when the script may run
    };
    // Each reason is matched as a fragment, so the surrounding wording may change. A folder and
    // /dev/null both exist but are refused as not regular files, while a symbolic link to a
    // regular file passes.
    const Case cases[] = {
        {file.string(), ""},
        {link.string(), ""},
        {"", "no script"},
        {"-c", "not a full path"},
        {"ok.sh", "not a full path"},
        {dir.string(), "not a regular file"},
        {"/dev/null", "not a regular file"},
        {(dir / "gone.sh").string(), "not there"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<std::string> problem = scriptProblem(c.path);
        if (c.problem.empty()) {
            EXPECT_EQ(problem, std::nullopt);
        } else {
            ASSERT_TRUE(problem);
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        }
    }
}

TEST(DesktopLauncher, MeasuresTheFinalArguments)
{
    // An argument exactly maxArgumentBytes long is the longest that fits; one byte more fails.
    const std::string longest(maxArgumentBytes, 'a');
    // The last case uses systemLimit / maxArgumentBytes + 1 entries of maxArgumentBytes each. Each
    // entry fits alone, but together they go past ARG_MAX.
    const long systemLimit = ::sysconf(_SC_ARG_MAX);
    ASSERT_GT(systemLimit, 0);
    struct Case {
        const char *name;
        std::vector<std::string> argv;
        std::vector<std::string> environment;
        bool fits;
    };
    // An environment entry is measured as a whole, so "A=" plus longest is two bytes over the
    // limit.
    const Case cases[] = {
        {"the longest argument", {"/bin/true", longest}, {"A=b"}, true},
        {"one byte more", {"/bin/true", longest + "a"}, {}, false},
        {"an environment entry over the limit", {"/bin/true"}, {"A=" + longest}, false},
        {"all together over the system's limit",
            {"/bin/true"},
            std::vector<std::string>(static_cast<std::size_t>(systemLimit) / maxArgumentBytes + 1, longest),
            false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = checkArguments(c.argv, c.environment);
        EXPECT_EQ(!error.has_value(), c.fits);
        if (error) {
            EXPECT_EQ(error->kind(), gantrix::ErrorKind::tooLong);
        }
    }

    // what a launch reports when the link makes the program's command line too long
    const auto fake = TempDesktop::writeFakeApp("too-long", "TooLong", "", "%u");
    Outcome launched;
    DesktopLauncher().launch(appOf(fake), {"https://a.example/" + longest}, true, {}, record(launched));
    Outcome opened;
    DesktopLauncher().open(appOf(fake), {"https://a.example/" + longest}, true, {}, record(opened));
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return launched.told && opened.told;
    }));
    for (const Outcome *outcome : {&launched, &opened}) {
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->kind(), gantrix::ErrorKind::tooLong);
    }
    // The fake program writes its args file when it runs, so the file's absence shows that neither
    // call started it.
    EXPECT_FALSE(fs::exists(fake.argsFile)) << "nothing was started";
}

TEST(DesktopLauncher, ChoosesTheScriptCommand)
{
    using Argv = std::vector<std::string>;
    struct Case {
        std::string path;
        bool readable;
        bool executable;
        std::optional<Argv> expected;
    };
    // Readable and executable runs directly; readable only goes through the given shell;
    // unreadable gives nothing, even when executable.
    const Case cases[] = {
        {"/s.sh", true, true, Argv{"/s.sh", "https://l"}},
        // the shell stops reading options before the script's path
        {"/s.sh", true, false, Argv{"/bin/sh", "--", "/s.sh", "https://l"}},
        {"/s.sh", false, true, std::nullopt},
        {"/s.sh", false, false, std::nullopt},
        // a name that is not a full path could be an option of the shell or of nothing at all
        {"-c", true, false, std::nullopt},
        {"-c", true, true, std::nullopt},
        {"bin/s.sh", true, true, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << c.readable << c.executable);
        // The shell is passed in, so the chosen command is checked without depending on which
        // shell this system has.
        EXPECT_EQ(scriptCommand(c.path, "https://l", c.readable, c.executable, "/bin/sh"), c.expected);
    }
    // scriptShell returns one of these two shells.
    EXPECT_TRUE(scriptShell() == "/bin/zsh" || scriptShell() == "/bin/sh");
}

TEST(DesktopLauncher, RefusesALinkThatCouldBeReadAsAnOption)
{
    const auto fake = TempDesktop::writeFakeApp("option-link", "Options", "", "%u");
    const fs::path script = TempDesktop::root() / "option-script.sh";
    // The script only touches the args file, so if it ran it would leave that file behind, just as
    // a start would.
    std::ofstream(script) << "#!/bin/sh\ntouch '" << fake.argsFile.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    // Refused: starting with a dash, empty, starting with a space, and a scheme that begins with a
    // digit.
    for (const std::string link : {"--renderer-cmd-prefix=/tmp/x", "-P evil", "", " https://a.example", "1http:x"}) {
        SCOPED_TRACE(link);
        Outcome opened;
        // One bad link among good ones refuses the whole open.
        DesktopLauncher().open(appOf(fake), {"https://a.example/", link}, true, {}, record(opened));
        Outcome launched;
        // "--incognito" passes in other launches, so the refusal here rests on the link.
        DesktopLauncher().launch(appOf(fake), {"--incognito", link}, true, {}, record(launched));
        std::optional<bool> ended;
        DesktopLauncher().runScript(script.string(), link, [&](bool ok) {
            ended = ok;
        });
        ASSERT_TRUE(TempDesktop::waitUntil([&] {
            return opened.told && launched.told && ended.has_value();
        }));
        ASSERT_TRUE(opened.error);
        ASSERT_TRUE(launched.error);
        EXPECT_EQ(opened.error->kind(), gantrix::ErrorKind::platform);
        EXPECT_EQ(launched.error->kind(), gantrix::ErrorKind::platform);
        EXPECT_FALSE(*ended);
        // Neither the fake program nor the script ran.
        EXPECT_FALSE(fs::exists(fake.argsFile)) << "nothing was started";
    }
    // Accepted: a dash inside the path, and a scheme that has "+", "." and digits after its first
    // letter.
    for (const std::string link : {"https://a.example/-P", "mailto:a@b.example", "x-scheme+1.0:y"}) {
        EXPECT_TRUE(isLinkArgument(link)) << link;
    }
}
