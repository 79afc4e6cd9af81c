// The settings window of a real instance under a tiling Wayland compositor: it floats at its own size, with its
// content scrolling inside, where sway would tile any other window across the screen.
#include <string>

#include <gtest/gtest.h>

#include "Brantle/tests/wayland/WaylandInstance.h"
#include "BrantleCore/BrantleSettings.h"
#include "GantrixKit/Json.h"
#include "testsupport/Files.h"

using namespace brantle;

namespace
{

class SettingsWindowWayland : public testsupport::WaylandInstanceTest
{
};

} // namespace

TEST_F(SettingsWindowWayland, SettingsOpensFloatingAtItsSize)
{
    BrantleSettings settings;
    settings.onboarded = true;
    testsupport::writeText(m_home->configHome() / "com.gantrix.Brantle/settings.json",
        gantrix::Json::writeStoreJson(settings.toJson()));
    ASSERT_TRUE(startInstance(deadline));

    ASSERT_EQ(brantle({QStringLiteral("brantle://settings")}).first, 0);
    const std::optional<testsupport::SwayWindow> shown = waitForFocused("Settings…");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->floating);
    EXPECT_EQ(shown->frame.size(), QSize(760, 560));

    // every page keeps the window's size, a page taller than the window scrolling inside it
    keys({QStringLiteral("ctrl+Next"), QStringLiteral("ctrl+Next"), QStringLiteral("ctrl+Next")}, 150);
    EXPECT_EQ(waitForFocused("Settings…").value_or(testsupport::SwayWindow{}).frame.size(), QSize(760, 560));
}
