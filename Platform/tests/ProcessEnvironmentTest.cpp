// Tests of ProcessEnvironment: launcher variables kept out of children, and reading this process.
#include "Platform/ProcessEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

using namespace platform;

// forChild drops the launcher variables by exact name: DESKTOP_STARTUP_ID_OTHER is kept, so the
// match is not by prefix. The remaining entries keep their order, and an entry without "="
// ("NOVALUE") is passed on unchanged.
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
    // The third argument 1 overwrites any value already set.
    setenv("PLATFORM_TEST_MARK", "a=b", 1);
    // A value holding "=" must come back whole, so the entry is split at its first "=" only.
    EXPECT_EQ(ProcessEnvironment::current().at("PLATFORM_TEST_MARK"), "a=b");
    unsetenv("PLATFORM_TEST_MARK");
    const auto args = ProcessEnvironment::arguments();
    ASSERT_FALSE(args.empty());
    // The first argument is the running program's path, and the test binary's name is in it.
    EXPECT_NE(args.front().find("PlatformTests"), std::string::npos);
}

// setForThisProcess leaves a value the user already set alone (USERS stays 1) and fills in one
// that was unset (OWN becomes 0). forChild without arguments then passes on the user's own value
// but leaves out the one this process set for itself.
TEST(ProcessEnvironment, ASettingOfThisProcessStaysOutOfChildrenButTheUsersOwnIsPassedOn)
{
    setenv("PLATFORM_TEST_USERS", "1", 1);
    // OWN must start unset so that its value can come only from setForThisProcess.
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

// The desktop settings library keeps a shared file in the runtime folder: one that is not private to this user is
// used for nothing, and the settings read are the defaults. The bus is named only when the user named none.
TEST(ProcessEnvironment, KeepsTheSettingsLibraryOutOfARuntimeFolderOthersMayChange)
{
    // mkdtemp rewrites the X's in place in the string's buffer, so `pattern` then holds the folder
    // that was made.
    std::string pattern = (std::filesystem::temp_directory_path() / "runtime-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    std::filesystem::create_directory(root / "private");
    // owner_all is the owner alone, all lets everyone write; permissions() sets the bits as given,
    // whatever the umask.
    std::filesystem::permissions(root / "private", std::filesystem::perms::owner_all);
    std::filesystem::create_directory(root / "open");
    std::filesystem::permissions(root / "open", std::filesystem::perms::all);
    const std::string named = "unix:path=/run/user/1/bus";
    struct Case {
        const char *name;
        std::map<std::string, std::string> environment;
        // The variables settledFor decides to set; an empty map means the environment needs no
        // change.
        std::map<std::string, std::string> settled;
    };
    // A missing folder counts as unsafe, like an open one, while having no runtime folder at all
    // needs nothing. "disabled:" is set only when DBUS_SESSION_BUS_ADDRESS was absent.
    const Case cases[] = {
        {"a private folder",
            {{"DBUS_SESSION_BUS_ADDRESS", named}, {"XDG_RUNTIME_DIR", (root / "private").string()}},
            {}},
        {"a folder others may write in",
            {{"DBUS_SESSION_BUS_ADDRESS", named}, {"XDG_RUNTIME_DIR", (root / "open").string()}},
            {{"GSETTINGS_BACKEND", "memory"}}},
        {"a folder that is not there",
            {{"DBUS_SESSION_BUS_ADDRESS", named}, {"XDG_RUNTIME_DIR", (root / "missing").string()}},
            {{"GSETTINGS_BACKEND", "memory"}}},
        {"no runtime folder", {{"DBUS_SESSION_BUS_ADDRESS", named}}, {}},
        {"no bus named, a folder without one",
            {{"XDG_RUNTIME_DIR", (root / "private").string()}},
            {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}},
        {"no bus named, a folder others may write in",
            {{"XDG_RUNTIME_DIR", (root / "open").string()}},
            {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}, {"GSETTINGS_BACKEND", "memory"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProcessEnvironment::settledFor(c.environment), c.settled);
    }
    // The error_code overload keeps a failed cleanup from throwing after the checks have run.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
