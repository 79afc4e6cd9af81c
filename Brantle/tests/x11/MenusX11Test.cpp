// The standard menus' keys in a real instance on its own display, bus and home: typed by a second X client into
// the application's windows, as a user would.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brantle/tests/x11/LiveInstance.h"
#include "BrantleCore/BrantleSettings.h"
#include "GantrixKit/Json.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"
#include "testsupport/RecordingPrograms.h"

using namespace brantle;
using testsupport::waitUntil;

namespace
{

const QString settingsTitle = QStringLiteral("Settings");

// One browser; `onboarded` decides whether the first-run window greets the start.
class MenusX11 : public testsupport::LiveInstanceTest
{
protected:
    void startWith(bool onboarded)
    {
        testsupport::writeRecordingBrowser(m_home->applications(), m_home->root(), "org.example.Alpha", "Alpha");
        ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
        BrantleSettings settings;
        settings.onboarded = onboarded;
        writeSettings(settings);
        ASSERT_TRUE(startInstance());
    }

    void openSettings()
    {
        ASSERT_EQ(brantle({QStringLiteral("brantle://settings")}).first, 0);
        ASSERT_TRUE(focusWindow(settingsTitle));
    }

    bool shows(const QString &title) const
    {
        return waitUntil(
            [this, &title] {
                return visibleWindow(title).has_value();
            },
            deadline);
    }

    bool gone(const QString &title) const
    {
        return waitUntil(
            [this, &title] {
                return !visibleWindow(title).has_value();
            },
            deadline);
    }
};

} // namespace

TEST_F(MenusX11, CtrlWClosesSettings)
{
    startWith(true);
    // twice: the window is kept for the run, and a reopened one hears the menus' keys too
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        openSettings();
        keys({QStringLiteral("ctrl+w")});
        EXPECT_TRUE(gone(settingsTitle));
    }
    // closing a window never ends the program
    EXPECT_EQ(m_instance.state(), QProcess::Running);
}

TEST_F(MenusX11, CtrlCommaOpensSettingsAndCtrlQQuits)
{
    // the first-run window has the keyboard
    startWith(false);
    ASSERT_TRUE(focusWindow(QStringLiteral("Brantle")));
    keys({QStringLiteral("ctrl+comma")});
    ASSERT_TRUE(shows(settingsTitle));

    ASSERT_TRUE(focusWindow(settingsTitle));
    keys({QStringLiteral("ctrl+q")});
    EXPECT_TRUE(m_instance.waitForFinished(static_cast<int>(deadline.count())));
    EXPECT_EQ(m_instance.exitStatus(), QProcess::NormalExit);
}

TEST_F(MenusX11, CtrlNMakesARuleRightAfterTheRulesTabIsChosen)
{
    startWith(true);
    openSettings();
    // Ctrl+Page Down twice: Rules, with the keyboard still on the tab chips
    keys({QStringLiteral("ctrl+Next"), QStringLiteral("ctrl+Next"), QStringLiteral("ctrl+n")}, 150);
    EXPECT_TRUE(shows(QStringLiteral("Rules")));
}
