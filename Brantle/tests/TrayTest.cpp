// The tray item when the tray comes after the program, or comes back after a panel restart.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "Brantle/AppDelegate.h"
#include "Brantle/StatusController.h"
#include "Brantle/tests/AppTestSupport.h"

using namespace brantle;
using brantle::apptest::AppHarness;
using brantle::test::waitUntil;

TEST(Tray, AWatcherThatAppearsLaterGetsTheItemEachTime)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        FAIL() << "no session bus";
    }
    AppHarness h;
    h.delegate().didFinishLaunching();
    StatusController *status = h.delegate().status();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->trayAppearances(), 0);
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    // the panel starts, then restarts
    for (int appearance = 1; appearance <= 2; ++appearance) {
        ASSERT_TRUE(bus.registerService(watcher));
        EXPECT_TRUE(waitUntil([&] {
            return status->trayAppearances() == appearance;
        }));
        ASSERT_TRUE(bus.unregisterService(watcher));
    }
}
