// Tests of the live accessibility and scripting seams: they claim nothing.
#include "Platform/Accessibility.h"

#include <gtest/gtest.h>

#include "Platform/AppleScript.h"

using namespace platform;

TEST(Accessibility, LiveSeamsClaimNothing)
{
    Accessibility &live = liveAccessibility();
    live.promptForTrust();
    EXPECT_FALSE(live.isTrusted());
    EXPECT_TRUE(live.menuItems(1, 2).empty());
    EXPECT_FALSE(live.press(1, MenuItem{"New Private Window", "n", true, 0, 7}));
    EXPECT_EQ(live.windowCount(1), 0);
    EXPECT_FALSE(liveAppleScript().run("tell application id \"com.apple.Safari\" to activate"));
}
