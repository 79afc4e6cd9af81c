// The tray panel of a real instance on the test's X server: the instance runs on a session bus of its own where
// the test plays the desktop's tray (a StatusNotifierWatcher), so clicks reach its icon as a panel's would; the
// panel's window is then looked for with a second X client (xdotool).
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDBusConnection>
#include <QRect>

#include "Brantle/tests/x11/LiveInstance.h"
#include "Brantle/tests/x11/TrayWatcher.h"
#include "BrantleCore/BrantleSettings.h"
#include "GantrixKit/Json.h"
#include "testsupport/Files.h"

using namespace brantle;
using testsupport::waitUntil;

namespace
{

const QPoint pointer(400, 300);

class TrayPanelX11 : public testsupport::LiveInstanceTest
{
protected:
    void SetUp() override
    {
        LiveInstanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // the bus is the test's own: the tray's well-known name is taken by no other test
        QDBusConnection bus = m_bus->connection();
        ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
        ASSERT_TRUE(m_watcher.serve(bus));

        BrantleSettings settings;
        settings.onboarded = true;
        writeSettings(settings);

        useTestName(QStringLiteral("org.gantrix.Test.Tray"));
        ASSERT_TRUE(startInstance());
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())}));
        if (!waitUntil(
                [this] {
                    return !m_watcher.items.isEmpty();
                },
                deadline)) {
            FAIL() << "the instance put no icon into the tray";
        }
    }

    // A click on the icon, as the tray sends it.
    void click() { ASSERT_TRUE(m_watcher.click(m_bus->connection(), pointer)); }

    // The panel's window while it is on screen; none otherwise.
    std::optional<QRect> panelWindow() const
    {
        const std::optional<std::string> found = visibleWindow(QStringLiteral("Brantle"));
        return found ? windowFrame(*found) : std::nullopt;
    }

    testsupport::TrayWatcher m_watcher;
};

} // namespace

TEST_F(TrayPanelX11, AClickOnTheIconOpensThePanelUnderItAndAnotherClosesIt)
{
    click();
    std::optional<QRect> frame;
    ASSERT_TRUE(waitUntil(
        [&] {
            frame = panelWindow();
            return frame.has_value();
        },
        deadline));
    // this tray does not say where its icon is: the panel hangs 6 below the click, centred on it
    EXPECT_EQ(frame->width(), 380);
    EXPECT_EQ(frame->top(), pointer.y() + 6);
    EXPECT_LE(std::abs(frame->left() + frame->width() / 2 - pointer.x()), 1);

    click();
    EXPECT_TRUE(waitUntil(
        [this] {
            return !panelWindow();
        },
        deadline));
}

TEST_F(TrayPanelX11, EscapeClosesThePanel)
{
    click();
    ASSERT_TRUE(waitUntil(
        [this] {
            return panelWindow().has_value();
        },
        deadline));
    // a key pressed before the panel holds the keyboard goes to whatever held it before
    const std::optional<std::string> panel = visibleWindow(QStringLiteral("Brantle"));
    ASSERT_TRUE(waitUntil(
        [this, &panel] {
            return panel && focusedWindow() == panel;
        },
        deadline));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(waitUntil(
        [this] {
            return !panelWindow();
        },
        deadline));
}
