// Tests of ProcessEnvironment: launcher variables kept out of children, and reading this process.
#include "Platform/ProcessEnvironment.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace platform;

TEST(ProcessEnvironment, LeavesLauncherVariablesOutOfChildren)
{
    const std::vector<std::string> env{
        "HOME=/home/u",
        "DESKTOP_STARTUP_ID=token",
        "XDG_ACTIVATION_TOKEN=token",
        "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/brantle.desktop",
        "GIO_LAUNCHED_DESKTOP_FILE_PID=42",
        "CHROME_DESKTOP=brantle.desktop",
        "DESKTOP_STARTUP_ID_OTHER=kept",
        "PATH=/usr/bin",
        "NOVALUE",
    };
    EXPECT_EQ(ProcessEnvironment::forChild(env),
        (std::vector<std::string>{"HOME=/home/u", "DESKTOP_STARTUP_ID_OTHER=kept", "PATH=/usr/bin", "NOVALUE"}));
}

TEST(ProcessEnvironment, ReadsThisProcess)
{
    setenv("PLATFORM_TEST_MARK", "a=b", 1);
    EXPECT_EQ(ProcessEnvironment::current().at("PLATFORM_TEST_MARK"), "a=b");
    unsetenv("PLATFORM_TEST_MARK");
    const auto args = ProcessEnvironment::arguments();
    ASSERT_FALSE(args.empty());
    EXPECT_NE(args.front().find("PlatformTests"), std::string::npos);
}

TEST(ProcessEnvironment, ASettingOfThisProcessStaysOutOfChildrenButTheUsersOwnIsPassedOn)
{
    setenv("PLATFORM_TEST_USERS", "1", 1);
    unsetenv("PLATFORM_TEST_OWN");
    ProcessEnvironment::setForThisProcess("PLATFORM_TEST_USERS", "0");
    ProcessEnvironment::setForThisProcess("PLATFORM_TEST_OWN", "0");
    const auto now = ProcessEnvironment::current();
    EXPECT_EQ(now.at("PLATFORM_TEST_USERS"), "1");
    EXPECT_EQ(now.at("PLATFORM_TEST_OWN"), "0");
    const std::vector<std::string> child = ProcessEnvironment::forChild();
    EXPECT_NE(std::find(child.begin(), child.end(), "PLATFORM_TEST_USERS=1"), child.end());
    EXPECT_EQ(std::find(child.begin(), child.end(), "PLATFORM_TEST_OWN=0"), child.end());
    unsetenv("PLATFORM_TEST_USERS");
    unsetenv("PLATFORM_TEST_OWN");
}
