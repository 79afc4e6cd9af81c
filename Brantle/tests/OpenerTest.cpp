// Tests of Opener: launch plans, the started check, the menu route, rule scripts, Once and the hand-off errors.
#include "Brantle/model/Opener.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/FakeAccessibility.h"
#include "testsupport/FakeAppRegistry.h"
#include "testsupport/FakeAppleScript.h"
#include "testsupport/FakeLauncher.h"

using namespace brantle;
using namespace std::chrono_literals;
using platform::MenuItem;
using testsupport::FakeLauncher;

namespace
{

// Drives Opener against fake desktop services and a virtual clock, so every launch answer, timer
// and completion happens only when a test steps it. Rig bundles the fakes and builds a Reach: its
// after() records each delay and queues the work at clock plus delay, and its offMain runs the
// slow check inline. done() records each completion call and its result, and outcome() turns that
// result into a comparable string. A test calls Opener::launch, answers the fake launcher with
// finish(), ticks or drains the timers, and then checks that the completion fired exactly once
// with the expected outcome. safariPid is the single process every app reports until a case
// empties pids.
constexpr int safariPid = 4242;

// Parses a test link. A parse failure marks the test failed but still returns about:blank, so the
// case runs on instead of reading an empty optional.
gantrix::Url url(const std::string &text)
{
    const auto parsed = gantrix::Url::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(*gantrix::Url::parse("about:blank"));
}

// "none", an open error's case name, or the text of any other error.
std::string outcome(const std::optional<gantrix::Expected<void>> &result)
{
    // An unset optional means the completion never ran. Keeping that apart from success stops a
    // missing call from passing as "none".
    if (!result) {
        return "not called";
    }
    if (*result) {
        return "none";
    }
    // Open errors are compared by case name, because their messages are the same generic text
    // apart from an index. Any other error is compared by its message, for example the launcher's
    // "Failed to execute child process".
    if (isOpenError(result->error())) {
        return std::string(gantrix::toString(result->error().kind()));
    }
    return result->error().message();
}

// Fake desktop services with a virtual clock: timers run in the order they fall due, only when the test says.
struct Rig {
    testsupport::FakeAppRegistry registry;
    FakeLauncher launcher;
    testsupport::FakeAccessibility accessibility;
    testsupport::FakeAppleScript appleScript;
    // Bundle ids the desktop reports as running. The lambda below reads this list each time it is
    // asked, so a test can set it after construction; it is empty unless a case fills it.
    std::vector<std::string> running;
    // The lambda captures this, so a copy of Rig would still read the original's running list.
    DesktopServices desktop{registry, launcher, accessibility, appleScript, [this] {
                                return running;
                            }};
    // What pidsOf answers for any app. Emptying it makes a started app look as if no process of it
    // runs.
    std::vector<int> pids{safariPid};
    // Counts calls to Reach::needsAccess, that is, how often the opener asked for accessibility
    // access.
    int accessAsks = 0;

    // A piece of queued work and the virtual time at which it falls due.
    struct Timer {
        std::chrono::milliseconds due;
        std::function<void()> work;
    };
    // Virtual time. Only tick() moves it, jumping to the due time of the timer it runs.
    std::chrono::milliseconds clock{0};
    std::vector<Timer> timers;
    // Every delay ever passed to after(), in order, kept even after its timer has run. count()
    // reads it to tell how many retry pauses were armed.
    std::vector<std::chrono::milliseconds> delays;

    int calls = 0;
    // The result of the last completion call. calls tells whether there was more than one.
    std::optional<gantrix::Expected<void>> result;

    Rig()
    {
        // Three desktop files: Chrome, Safari, and Safari Technology Preview. The last is the
        // second member of Safari's family in the menu-route test.
        registry.add({"", "google-chrome.desktop", "Chrome", "/apps/google-chrome.desktop", "", "chrome %U", ""});
        registry.add({"", "com.apple.Safari.desktop", "Safari", "/apps/com.apple.Safari.desktop", "", "safari", ""});
        registry.add({"com.apple.SafariTechnologyPreview",
            "stp.desktop",
            "Safari Technology Preview",
            "/apps/stp.desktop",
            "",
            "stp",
            ""});
        // Ignores the name it is given and returns the current pids, so one setting covers
        // whichever app the opener asks about.
        desktop.pidsOf = [this](std::string_view) {
            return pids;
        };
    }

    // The application of a desktop file, as the catalogue hands it to the opener.
    platform::DesktopApp app(const std::string &path) const
    {
        const std::optional<platform::DesktopApp> found = registry.appAtPath(path);
        EXPECT_TRUE(found.has_value()) << path;
        return found.value_or(platform::DesktopApp{});
    }

    // Builds a fresh Reach for one launch. Access is granted per case, alive always answers true,
    // and offMain calls slow() and passes its result straight to then, so the whole route runs on
    // the test's own stack.
    std::shared_ptr<const Opener::Reach> reach(bool granted)
    {
        auto reach = std::make_shared<Opener::Reach>(desktop);
        reach->accessGranted = granted;
        reach->needsAccess = [this] {
            ++accessAsks;
        };
        // Nothing runs here. The work waits in timers until tick() picks it, so a test decides
        // exactly when each pause ends.
        reach->after = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            delays.push_back(delay);
            timers.push_back({clock + delay, std::move(work)});
        };
        reach->offMain = [](std::function<bool()> slow, std::function<void(bool)> then) {
            then(slow());
        };
        reach->alive = [] {
            return true;
        };
        return reach;
    }

    // The completion handed to the opener. It counts every call and keeps the last result, so a
    // second completion shows up as calls above 1.
    Opener::Completion done()
    {
        return [this](const gantrix::Expected<void> &handed) {
            ++calls;
            result = handed;
        };
    }

    // Runs the timer that falls due first (the earliest armed among equals); false when none is left.
    bool tick()
    {
        if (timers.empty()) {
            return false;
        }
        // min_element returns the first of equal minima, so timers due at the same time run in the
        // order they were armed.
        const auto next = std::min_element(timers.begin(), timers.end(), [](const Timer &a, const Timer &b) {
            return a.due < b.due;
        });
        // The timer is moved out and erased before it runs, because its work may call after() and
        // push onto timers, which would invalidate next.
        Timer timer = std::move(*next);
        timers.erase(next);
        // The clock jumps before the work runs, so any timer the work arms is due relative to this
        // time. For example, a timer due at 100 that arms a 50 pause creates a timer due at 150.
        clock = timer.due;
        timer.work();
        return true;
    }

    void runAllTimers()
    {
        // Also runs timers armed by other timers, and stops only when the queue is empty.
        while (tick()) { }
    }

    long count(std::chrono::milliseconds delay) const { return std::count(delays.begin(), delays.end(), delay); }
};

// A File menu with the private-window item and two profile items, Personal and Work. The
// menu-route tests look these up by title.
std::vector<MenuItem> fileMenu()
{
    return {
        {"New Window", "n", false, 0, 1},
        {"New Private Window", "N", true, 0, 2},
        {"New Window in Profile", "", false, 0, 3},
        {"Personal", "", false, 1, 4},
        {"Work", "", false, 1, 5},
        {"Close Window", "w", true, 0, 6},
    };
}

} // namespace

TEST(Once, FiresOnlyTheFirstTime)
{
    int calls = 0;
    std::string seen;
    Once once([&](const gantrix::Expected<void> &result) {
        ++calls;
        seen = outcome(result);
    });
    EXPECT_TRUE(once.pending());
    once.fire(openError(gantrix::ErrorKind::notHandedOff));
    // A second fire, here without an error, must neither call the callback again nor replace the
    // first result.
    once.fire();
    EXPECT_FALSE(once.pending());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "notHandedOff");
}

TEST(OpenError, NamesItsCaseAndReadsAsAnErrorWithoutText)
{
    struct Case {
        gantrix::ErrorKind kind;
        std::string name;
        std::string text;
    };
    // Each case's message is the same generic text apart from its index. That is why outcome()
    // tells open errors apart by kind, not by message.
    const std::vector<Case> cases{
        {gantrix::ErrorKind::missing, "missing", "The operation couldn’t be completed. (Brantle.OpenError error 0.)"},
        {gantrix::ErrorKind::notHandedOff,
            "notHandedOff",
            "The operation couldn’t be completed. (Brantle.OpenError error 1.)"},
        {gantrix::ErrorKind::needsAccess,
            "needsAccess",
            "The operation couldn’t be completed. (Brantle.OpenError error 2.)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const gantrix::Error error = openError(c.kind);
        EXPECT_TRUE(isOpenError(error));
        EXPECT_EQ(gantrix::toString(error.kind()), c.name);
        EXPECT_EQ(error.message(), c.text);
    }
    // A platform error with its own text is not an open error, even when the launcher reports it.
    EXPECT_FALSE(isOpenError(gantrix::Error{gantrix::ErrorKind::platform, "Failed to execute child process"}));
}

TEST(Opener, HandsOpenAndLaunchPlansToTheLauncher)
{
    struct Case {
        std::string name;
        LaunchPlan plan;
        std::string app;
        std::optional<FakeLauncher::Call> call;
        std::optional<gantrix::Error> answer;
        std::string expected;
    };
    const auto link = url("https://example.org/a?b=c");
    // Two open plans differing only in bringing the app to the front, one launch with its
    // switches, and one launcher refusal whose text must reach the completion unchanged.
    const std::vector<Case> cases{
        {"open in front",
            {LaunchPlan::Open{link, "com.google.Chrome", true}},
            "/apps/google-chrome.desktop",
            FakeLauncher::Call{FakeLauncher::Call::Kind::open,
                "/apps/google-chrome.desktop",
                {"https://example.org/a?b=c"},
                true},
            std::nullopt,
            "none"},
        {"open behind",
            {LaunchPlan::Open{link, "com.google.Chrome", false}},
            "/apps/google-chrome.desktop",
            FakeLauncher::Call{FakeLauncher::Call::Kind::open,
                "/apps/google-chrome.desktop",
                {"https://example.org/a?b=c"},
                false},
            std::nullopt,
            "none"},
        {"launch with switches",
            {LaunchPlan::Launch{"com.google.Chrome",
                {"--profile-directory=Profile 1", "--incognito", "https://example.org/a?b=c"},
                true}},
            "/apps/google-chrome.desktop",
            FakeLauncher::Call{FakeLauncher::Call::Kind::launch,
                "/apps/google-chrome.desktop",
                {"--profile-directory=Profile 1", "--incognito", "https://example.org/a?b=c"},
                true},
            std::nullopt,
            "none"},
        {"desktop refuses",
            {LaunchPlan::Open{link, "com.google.Chrome", true}},
            "/apps/google-chrome.desktop",
            FakeLauncher::Call{FakeLauncher::Call::Kind::open,
                "/apps/google-chrome.desktop",
                {"https://example.org/a?b=c"},
                true},
            gantrix::Error{gantrix::ErrorKind::platform, "Failed to execute child process"},
            "Failed to execute child process"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Chrome is reported as running, so the started check never fails these cases on its own.
        rig.running = {"com.google.Chrome"};
        Opener::launch(c.plan, rig.app(c.app), rig.reach(false), rig.done());
        if (c.call) {
            ASSERT_EQ(rig.launcher.calls.size(), 1U);
            EXPECT_EQ(rig.launcher.calls.front(), *c.call);
            // The opener must wait for the launcher's answer before it completes.
            EXPECT_EQ(rig.calls, 0);
            // An empty answer means the launcher succeeded.
            rig.launcher.finish(c.answer);
        } else {
            EXPECT_TRUE(rig.launcher.calls.empty());
        }
        // Drains the started check and any other pauses after the answer. A second completion
        // would raise calls above 1.
        rig.runAllTimers();
        EXPECT_EQ(rig.calls, 1);
        EXPECT_EQ(outcome(rig.result), c.expected);
    }
}

TEST(Opener, StartedCheckFailsOnlyWhenNothingOfTheAppRuns)
{
    struct Case {
        std::string name;
        std::vector<std::string> running;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"nothing runs", {"org.mozilla.firefox"}, "notHandedOff"},
        // a running instance means the desktop is still handing over: its late answer decides
        {"an instance runs", {"org.mozilla.firefox", "com.google.Chrome"}, "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.running = c.running;
        Opener::launch({LaunchPlan::Launch{"com.google.Chrome", {"https://example.org/"}, true}},
            rig.app("/apps/google-chrome.desktop"),
            rig.reach(false),
            rig.done());
        // The first timer armed is the started check, due at Timing::startedCheck. It runs before
        // the launcher has answered.
        ASSERT_TRUE(rig.tick());
        EXPECT_EQ(rig.clock, Opener::Timing::startedCheck);
        // The launcher answers only after the check. When nothing runs, the completion already
        // came from the check, and this late answer must not fire a second one.
        rig.launcher.finish();
        EXPECT_EQ(rig.calls, 1);
        EXPECT_EQ(outcome(rig.result), c.expected);
    }
}

TEST(Opener, MenuRouteOpensTheProfileOrPrivateWindowAndSetsItsTab)
{
    struct Case {
        std::string name;
        std::string app;
        std::optional<std::string> profile;
        bool privateWindow;
        std::string pressed;
    };
    // the script names Safari itself, whichever member of its family was started
    const std::string script =
        R"(tell application id "com.apple.Safari" to set URL of current tab of front window to "https://example.org/?q=a&b=c")";
    // Each case picks its menu item by title. The profile "work" finds Work despite the different
    // case, and Safari Technology Preview goes through the same menu.
    const std::vector<Case> cases{
        {"private window", "/apps/com.apple.Safari.desktop", std::nullopt, true, "New Private Window"},
        {"profile in other case", "/apps/com.apple.Safari.desktop", "work", false, "Work"},
        {"another member of the family", "/apps/stp.desktop", "Personal", false, "Personal"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.accessibility.items = fileMenu();
        // The fake reports one window three times and then two, so the new window appears only on
        // the fourth count and the route has to keep counting.
        rig.accessibility.windowCounts = {1, 1, 1, 2};
        Opener::launch({LaunchPlan::Safari{url("https://example.org/?q=a&b=c"), c.profile, c.privateWindow}},
            rig.app(c.app),
            rig.reach(true),
            rig.done());
        ASSERT_EQ(rig.launcher.calls.size(), 1U);
        // started without the link: it goes into the new window
        EXPECT_EQ(rig.launcher.calls.front(), (FakeLauncher::Call{FakeLauncher::Call::Kind::open, c.app, {}, true}));
        rig.launcher.finish();
        // Ticks only until the completion, so the pressed items and scripts are read as they stood
        // at success. runAllTimers then checks that nothing completes a second time.
        while (rig.calls == 0 && rig.tick()) { }
        EXPECT_EQ(outcome(rig.result), "none");
        ASSERT_EQ(rig.accessibility.pressed.size(), 1U);
        EXPECT_EQ(rig.accessibility.pressed.front().title, c.pressed);
        EXPECT_EQ(rig.appleScript.sources, std::vector<std::string>{script});
        EXPECT_EQ(rig.accessAsks, 0);
        rig.runAllTimers();
        EXPECT_EQ(rig.calls, 1);
    }
}

TEST(Opener, MenuRouteFailsWithoutClaimingSuccess)
{
    struct Case {
        // Defaults give a run that succeeds: granted access, a working press, a window count that
        // rises from 1 to 2, a working script, and a running Safari. Each case changes one of
        // these.
        std::string name{};
        bool granted = true;
        std::optional<std::string> profile{};
        bool pressWorks = true;
        std::vector<int> windowCounts{1, 2};
        bool scriptWorks = true;
        std::vector<int> pids{safariPid};
        std::optional<gantrix::Error> launchAnswer{};
        bool answerLaunch = true;
        std::string expected{};
        long menuRetries = 0;
        long windowRecounts = 0;
    };
    // rig.running stays empty here, so a start with no answer fails the started check with
    // notHandedOff. A blank profile matches no item and arms 8 menu pauses. A window count stuck
    // at 1 arms 15 recounts. A refused start passes the launcher's own message through.
    const std::vector<Case> cases{
        {.name = "no grant", .granted = false, .profile = "Work", .expected = "needsAccess"},
        {.name = "blank profile finds no item", .profile = "  ", .expected = "notHandedOff", .menuRetries = 8},
        {.name = "press fails", .profile = "Work", .pressWorks = false, .expected = "notHandedOff"},
        {.name = "no new window",
            .profile = "Work",
            .windowCounts = {1},
            .expected = "notHandedOff",
            .windowRecounts = 15},
        {.name = "tab script fails", .profile = "Work", .scriptWorks = false, .expected = "notHandedOff"},
        {.name = "nothing runs after the start", .profile = "Work", .pids = {}, .expected = "missing"},
        {.name = "start refused",
            .profile = "Work",
            .launchAnswer = gantrix::Error{gantrix::ErrorKind::missing, "no such program"},
            .expected = "no such program"},
        {.name = "start never answers", .profile = "Work", .answerLaunch = false, .expected = "notHandedOff"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.accessibility.items = fileMenu();
        rig.accessibility.pressWorks = c.pressWorks;
        rig.accessibility.windowCounts = c.windowCounts;
        rig.appleScript.result = c.scriptWorks;
        rig.pids = c.pids;
        Opener::launch({LaunchPlan::Safari{url("https://example.org/"), c.profile, false}},
            rig.app("/apps/com.apple.Safari.desktop"),
            rig.reach(c.granted),
            rig.done());
        if (!c.granted) {
            // refused before anything starts
            EXPECT_TRUE(rig.launcher.calls.empty());
            EXPECT_EQ(rig.accessAsks, 1);
        } else if (c.answerLaunch) {
            // An empty launchAnswer is a successful start. In "start never answers" the launcher
            // is left waiting until after the timers.
            rig.launcher.finish(c.launchAnswer);
        }
        rig.runAllTimers();
        // A late launcher answer after every timer has run must neither add a completion nor
        // change the outcome.
        rig.launcher.finish();
        EXPECT_EQ(rig.calls, 1);
        EXPECT_EQ(outcome(rig.result), c.expected);
        // The numbers of menu and window pauses show how often the route retried before it gave
        // up.
        EXPECT_EQ(rig.count(Opener::Timing::menuPause), c.menuRetries);
        EXPECT_EQ(rig.count(Opener::Timing::windowPause), c.windowRecounts);
    }
}

TEST(Opener, RunScriptReportsOnlyFailureAndPassesTheLinkUntouched)
{
    struct Case {
        std::string name;
        bool ends;
        std::vector<bool> expected;
    };
    const std::vector<Case> cases{
        {"good end", true, {}},
        {"bad end", false, {false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeLauncher launcher;
        std::vector<bool> reports;
        // The script path contains a space, and the link contains ;, $( ), quotes, & and *. Both
        // must arrive as single arguments, exactly as written.
        Opener::runScript("/home/u/rule script.sh",
            url("https://example.org/a;$(x)?q='v'&r=*"),
            launcher,
            [&](bool ok) {
                reports.push_back(ok);
            });
        ASSERT_EQ(launcher.calls.size(), 1U);
        EXPECT_EQ(launcher.calls.front(),
            (FakeLauncher::Call{FakeLauncher::Call::Kind::script,
                "/home/u/rule script.sh",
                {"https://example.org/a;$(x)?q='v'&r=*"},
                false}));
        // The callback fires only on failure: a good end reports nothing, and a bad end reports
        // false once.
        launcher.endScript(c.ends);
        EXPECT_EQ(reports, c.expected);
    }
}

TEST(Opener, TabScriptKeepsTheLinkInsideItsString)
{
    struct Case {
        std::string link;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"https://example.org/",
            R"(tell application id "com.apple.Safari" to set URL of current tab of front window to "https://example.org/")"},
        {R"(https://x.test/" & (do shell script "id") & ")",
            R"(tell application id "com.apple.Safari" to set URL of current tab of front window to "https://x.test/\" & (do shell script \"id\") & \"")"},
        {R"(https://x.test/\")",
            R"(tell application id "com.apple.Safari" to set URL of current tab of front window to "https://x.test/\\\"")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(Opener::tabScript(c.link), c.expected);
    }
}
