// Tests of InstanceAddress: bus name checks, the path from the name and test names in test runs only.
#include "Platform/InstanceAddress.h"

#include <gtest/gtest.h>

using platform::InstanceAddress;

TEST(InstanceAddress, ValidatesBusNames)
{
    struct Case {
        std::string name;
        bool valid;
    };
    const std::vector<Case> cases{
        {"com.gantrix.Brantle", true},
        {"org.example.test-run_2", true},
        {"a.b", true},
        {"Brantle", false},
        {"", false},
        {"com..Brantle", false},
        {".com.Brantle", false},
        {"com.Brantle.", false},
        {"com.2fast.Brantle", false},
        {"com.gantrix.Bränt", false},
        {"com.gantrix/Brantle", false},
        {":1.42", false},
        {"a." + std::string(254, 'b'), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InstanceAddress::isValidBusName(c.name), c.valid);
    }
}

TEST(InstanceAddress, PathFollowsTheName)
{
    EXPECT_EQ(InstanceAddress::pathFor("com.gantrix.Brantle"), "/com/gantrix/Brantle");
    EXPECT_EQ(InstanceAddress::pathFor("org.example.test-run"), "/org/example/test_run");
}

TEST(InstanceAddress, TestNameOnlyInADesktopTestRun)
{
    struct Case {
        const char *label;
        std::map<std::string, std::string> environment;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"normal start", {}, "com.gantrix.Brantle"},
        {"test name without a test run", {{"GANTRIX_TEST_BUS_NAME", "org.example.T1"}}, "com.gantrix.Brantle"},
        {"test name in a test run",
            {{"GANTRIX_TEST_BUS_NAME", "org.example.T1"}, {"GANTRIX_TEST_DESKTOP", "1"}},
            "org.example.T1"},
        {"other value of the test switch",
            {{"GANTRIX_TEST_BUS_NAME", "org.example.T1"}, {"GANTRIX_TEST_DESKTOP", "true"}},
            "com.gantrix.Brantle"},
        {"empty test name", {{"GANTRIX_TEST_BUS_NAME", ""}, {"GANTRIX_TEST_DESKTOP", "1"}}, "com.gantrix.Brantle"},
        {"invalid test name", {{"GANTRIX_TEST_BUS_NAME", "nodots"}, {"GANTRIX_TEST_DESKTOP", "1"}}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const auto address = InstanceAddress::forApp("com.gantrix.Brantle", c.environment);
        ASSERT_EQ(address.has_value(), c.expected.has_value());
        if (address) {
            EXPECT_EQ(address->busName, *c.expected);
            EXPECT_EQ(address->objectPath, InstanceAddress::pathFor(*c.expected));
        }
    }
}
