// Tests of StartupNotification: the quoted remove message, and nothing sent without a display.
#include "Platform/StartupNotification.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace platform;

// With no DISPLAY, complete returns false even for a non-empty id.
TEST(StartupNotification, TheRemoveMessageQuotesTheIdAndNothingIsSentWithoutADisplay)
{
    struct Case {
        std::string id;
        std::string message;
    };
    // A plain id is only wrapped in double quotes, while a double quote or backslash inside the id
    // gets a backslash put before it.
    const std::vector<Case> cases{
        {"host-brantle-7_TIME9", R"(remove: ID="host-brantle-7_TIME9")"},
        {R"(a"b\c)", R"(remove: ID="a\"b\\c")"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StartupNotification::removeMessage(c.id), c.message);
    }
    unsetenv("DISPLAY");
    EXPECT_FALSE(StartupNotification::complete("host-brantle-7_TIME9"));
    // A display is set here, so the false result below can only come from the empty id.
    setenv("DISPLAY", ":1", 1);
    EXPECT_FALSE(StartupNotification::complete("")) << "nothing to end";
}
