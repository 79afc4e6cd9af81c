// Tests of TestHost and ScriptedRun: off in normal builds, detected from markers.
#include "GantrixKit/TestHost.h"

#include <gtest/gtest.h>

using gantrix::ScriptedRun;
using gantrix::TestHost;

// Each case passes detect an environment map, whether the test bundle is loaded, and whether the
// build is a debug build. A non-debug build gives false even with every marker present. The
// configuration path counts by its presence alone, so an empty value still detects.
TEST(TestHost, OffInNormalBuildAndDetectedOnlyInDebug)
{
    // Both flags are compile-time constants, so the test fails to build, rather than failing at
    // run time, if either one is switched on.
    static_assert(!TestHost::active && !ScriptedRun::active);

    struct Case {
        const char *name;
        std::map<std::string, std::string> environment;
        bool xctestLoaded;
        bool debug;
        bool expected;
    };
    const Case cases[] = {
        {"release ignores everything", {{"XCTestConfigurationFilePath", "x"}}, true, false, false},
        {"test bundle loaded", {}, true, true, true},
        {"configuration path, any value", {{"XCTestConfigurationFilePath", ""}}, false, true, true},
        {"nothing", {{"OTHER", "1"}}, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TestHost::detect(c.environment, c.xctestLoaded, c.debug), c.expected);
    }
}

TEST(ScriptedRun, DetectsMarkers)
{
    struct Case {
        const char *name;
        std::map<std::string, std::string> environment;
        std::vector<std::string> arguments;
        bool testHost;
        bool expected;
    };
    // Any one marker is enough: the test-host flag, either environment variable set to exactly
    // "1", or a bare --state-dir anywhere in the arguments, including last. Other values such as
    // "true" or "01" do not count, and neither does the --state-dir=... form.
    const Case cases[] = {
        {"test host", {}, {"prog"}, true, true},
        {"test desktop", {{"GANTRIX_TEST_DESKTOP", "1"}}, {"prog"}, false, true},
        {"needs screen", {{"GANTRIX_NEEDS_SCREEN", "1"}}, {"prog"}, false, true},
        {"only exactly 1", {{"GANTRIX_TEST_DESKTOP", "true"}, {"GANTRIX_NEEDS_SCREEN", "01"}}, {"prog"}, false, false},
        {"state-dir switch, even last", {}, {"prog", "--state-dir"}, false, true},
        {"similar switch", {}, {"prog", "--state-dir=/x"}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScriptedRun::detect(c.environment, c.arguments, c.testHost), c.expected);
    }
}
