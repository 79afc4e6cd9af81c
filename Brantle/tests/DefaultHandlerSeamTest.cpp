// Tests of DefaultHandlerSeam: refusing launches, the refusal's text and later answers.
#include "Brantle/model/DefaultHandlerSeam.h"

#include <chrono>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "Brantle/model/DesktopServices.h"
#include "testsupport/FakeAppRegistry.h"
#include "testsupport/TemporaryHome.h"
#include "testsupport/WaitUntil.h"

using namespace brantle;
using DefaultHandlerSeam::refusal;
using testsupport::waitUntil;

namespace
{

using Env = std::map<std::string, std::string>;
using Args = std::vector<std::string>;

// The main queue needs an application object; a test binary may not have one yet.
void ensureApp()
{
    // An application is created only when none exists. The statics keep argc and argv alive for as
    // long as the application, which Qt needs.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "BrantleAppTests";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

} // namespace

TEST(DefaultHandlerSeam, RefusesRenderCheckAndTestLaunches)
{
    struct Case {
        const char *name;
        Env env;
        Args args;
        bool testHost;
        bool debug;
        std::optional<std::string> expected;
    };
    // The rows fix an order. A test host or an XCTestConfigurationFilePath variable, even empty,
    // comes first. Next is GANTRIX_TEST_DESKTOP set to exactly "1". Then comes the first check
    // switch after argv[0], either as the whole switch or as switch=value, reported as typed. A
    // debug build comes last.
    const std::vector<Case> cases{
        {"normal release start", {}, {"/usr/bin/brantle", "https://example.com"}, false, false, std::nullopt},
        {"test host", {}, {"/usr/bin/brantle"}, true, false, "a test run"},
        {"test configuration, even empty",
            {{"XCTestConfigurationFilePath", ""}},
            {"/usr/bin/brantle"},
            false,
            false,
            "a test run"},
        {"desktop test run",
            {{"GANTRIX_TEST_DESKTOP", "1"}},
            {"b"},
            false,
            false,
            "a Desktop 2 test run (GANTRIX_TEST_DESKTOP)"},
        {"desktop variable 0", {{"GANTRIX_TEST_DESKTOP", "0"}}, {"b"}, false, false, std::nullopt},
        {"desktop variable true", {{"GANTRIX_TEST_DESKTOP", "true"}}, {"b"}, false, false, std::nullopt},
        {"desktop variable empty", {{"GANTRIX_TEST_DESKTOP", ""}}, {"b"}, false, false, std::nullopt},
        {"switch", {}, {"b", "--render"}, false, false, "a render or check launch (--render)"},
        {"switch with value", {}, {"b", "--render=1"}, false, false, "a render or check launch (--render=1)"},
        {"only a prefix of a switch", {}, {"b", "--renderer"}, false, false, std::nullopt},
        {"first switch as typed",
            {},
            {"b", "x", "--state-dir=/tmp/a=b", "--render"},
            false,
            false,
            "a render or check launch (--state-dir=/tmp/a=b)"},
        {"program path never examined", {}, {"--render"}, false, false, std::nullopt},
        {"test variable wins over a switch",
            {{"XCTestConfigurationFilePath", "x"}},
            {"b", "--only-open"},
            false,
            false,
            "a test run"},
        {"desktop variable wins over a switch",
            {{"GANTRIX_TEST_DESKTOP", "1"}},
            {"b", "--log-links"},
            false,
            true,
            "a Desktop 2 test run (GANTRIX_TEST_DESKTOP)"},
        {"switch wins over a debug build",
            {},
            {"b", "--pretend-access"},
            false,
            true,
            "a render or check launch (--pretend-access)"},
        {"debug build", {}, {"b"}, false, true, "a Debug build"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.env, c.args, c.testHost, c.debug), c.expected);
    }
    // The set compares with std::less<>, so it can be searched by a string_view without building a
    // string.
    EXPECT_EQ(DefaultHandlerSeam::checkSwitches(),
        (std::set<std::string, std::less<>>{"--render",
            "--pretend-default",
            "--pretend-access",
            "--only-open",
            "--log-links",
            "--isolate-browsers",
            "--state-dir"}));
}

TEST(DefaultHandlerSeam, RefusalReadsAsOneSentence)
{
    // The dereference relies on refusal giving a reason for "--only-open", as the table above
    // shows.
    const gantrix::Error refused = DefaultHandlerSeam::refused(*refusal({}, {"b", "--only-open"}, false, false));
    EXPECT_EQ(refused.kind(), gantrix::ErrorKind::refused);
    EXPECT_EQ(refused.message(), "not asked: a render or check launch (--only-open) never changes a default app");
    EXPECT_EQ(refused.detail(), "a render or check launch (--only-open)");
    EXPECT_EQ(DefaultHandlerSeam::refused("a test run").message(), "not asked: a test run never changes a default app");
}

// setDefault never calls back before it returns. waitUntil turns the event loop until the single
// answer arrives.
TEST(DefaultHandlerSeam, SetDefaultAnswersLaterOnTheMainThread)
{
    ensureApp();
    testsupport::FakeAppRegistry registry;
    platform::DesktopApp browser;
    browser.desktopId = "alpha.desktop";
    browser.path = "/apps/alpha.desktop";
    registry.add(browser, {"http"});

    struct Case {
        const char *name;
        std::optional<std::string> failure;
        std::string expectedError;
    };
    const Case cases[] = {
        {"success", std::nullopt, ""},
        {"the system declines", "the user kept the current handler", "the user kept the current handler"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // failSet makes the fake registry fail the set call with that text, which then becomes the
        // error's describe text.
        registry.failSet = c.failure;
        int calls = 0;
        std::optional<gantrix::Expected<void>> result;
        DefaultHandlerSeam::setDefault(registry, browser.path, "http", [&](const gantrix::Expected<void> &changed) {
            ++calls;
            result = changed;
        });
        EXPECT_EQ(calls, 0);
        ASSERT_TRUE(waitUntil([&] {
            return calls > 0;
        }));
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->hasValue(), !c.failure);
        EXPECT_EQ(result->describe(), c.expectedError);
        // A decline by the system comes back as an ordinary error, not of kind refused, so it can
        // be told apart from a launch this process refused.
        EXPECT_FALSE(!*result && result->error().is(gantrix::ErrorKind::refused));
    }
    // Only the success row moved the default. Both attempts still reached the registry, so
    // setCalls counts two.
    EXPECT_EQ(registry.defaultForScheme("http")->path, browser.path);
    EXPECT_EQ(registry.setCalls.size(), 2U);
}

TEST(DesktopServices, TestRunsNeverChangeADefaultHandler)
{
    // belt and braces: even run by hand, this process refuses before the reason is first computed
    setenv("GANTRIX_TEST_DESKTOP", "1", 1);
    // The variable is set before this first call so the reason takes it into account.
    const auto &why = DefaultHandlerSeam::reason();
    ASSERT_TRUE(why.has_value()) << "this test process would change real default handlers";

    // taking a default and giving one back alike
    const DesktopServices live = DesktopServices::live("com.gantrix.Brantle");
    // setHandler and forgetHandler are checked alike, so neither can reach the desktop from a test
    // process.
    for (const auto &change : {live.setHandler, live.forgetHandler}) {
        int calls = 0;
        std::optional<gantrix::Expected<void>> result;
        change("/usr/share/applications/com.gantrix.Brantle.desktop", "http", [&](const gantrix::Expected<void> &e) {
            ++calls;
            result = e;
        });
        // a refusal is told before the call returns
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(result);
        ASSERT_FALSE(*result);
        EXPECT_EQ(result->error().kind(), gantrix::ErrorKind::refused);
        // The error keeps the raw reason as its detail, while describe wraps it in the full
        // sentence.
        EXPECT_EQ(result->error().detail(), *why);
        EXPECT_EQ(result->describe(), "not asked: " + *why + " never changes a default app");
    }
    EXPECT_TRUE(live.mac.isLive);
    EXPECT_NO_THROW(DesktopServices::liveBeep());
}

TEST(DesktopServices, ARefusingLaunchWritesNoEntryAndRefreshesNoDatabase)
{
    // Gives a scratch home, so the check below looks at a throwaway applications folder rather
    // than the user's real one.
    testsupport::TemporaryHome home;
    setenv("GANTRIX_TEST_DESKTOP", "1", 1);
    ASSERT_TRUE(DefaultHandlerSeam::reason().has_value());
    // the entry alone could make this program a handler: it is refused before anything is written
    const auto installed =
        DesktopServices::liveInstallEntry("com.gantrix.Brantle", "[Desktop Entry]\nType=Application\n");
    // The install comes back as an error of kind refused rather than a written entry.
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().kind(), gantrix::ErrorKind::refused);
    // The applications folder does not even get created, so no desktop database refresh could
    // follow.
    EXPECT_FALSE(std::filesystem::exists(home.applications())) << "nothing under " << home.dataHome();
}
