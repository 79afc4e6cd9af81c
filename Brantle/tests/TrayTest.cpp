// The tray item when the tray comes after the program, or comes back after a panel restart.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "Brantle/app/AppDelegate.h"
#include "Brantle/tests/AppTestSupport.h"
#include "Brantle/tray/StatusController.h"
#include "GantrixKit/Log.h"
#include "GantrixUI/glass/MenuBarPanel.h"
#include "Platform/StatusNotifierItem.h"

using namespace brantle;
using brantle::apptest::AppHarness;
using brantle::test::waitUntil;

namespace
{

// A tray host's watcher that takes every item.
class AcceptingWatcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &) { }
};

} // namespace

TEST(Tray, AClickInADBusTrayOpensThePanelAtTheEdgeBesideTheIcon)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "no session bus";
    AppHarness h;
    h.delegate().didFinishLaunching();
    StatusController *status = h.delegate().status();
    ASSERT_NE(status, nullptr);
    status->setVisible(true);

    QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-host"));
    AcceptingWatcher watcher;
    ASSERT_TRUE(
        host.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(host.registerService(platform::StatusNotifierItem::watcherService()));
    EXPECT_TRUE(waitUntil([&] {
        return status->item().isRegistered();
    }));

    // the host clicks for the user, saying where its icon is: in a bar above the screen's free area
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint at(visible.center().x(), visible.top() - 4);
    QDBusMessage click = QDBusMessage::createMethodCall(status->item().serviceName(),
        platform::StatusNotifierItem::objectPath(),
        QStringLiteral("org.kde.StatusNotifierItem"),
        QStringLiteral("Activate"));
    click.setArguments({at.x(), at.y()});
    host.asyncCall(click);
    ASSERT_TRUE(waitUntil([&] {
        return status->panel().isShown();
    }));
    EXPECT_EQ(status->hostPoint(), at);
    const QRect frame = status->panel().panel()->glassGeometry();
    EXPECT_EQ(frame.top(), visible.top()) << "just under the bar";
    EXPECT_LE(std::abs(frame.center().x() - at.x()), 1) << "centred under the icon";

    host.unregisterService(platform::StatusNotifierItem::watcherService());
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-host"));
}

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

TEST(Tray, SaysThereIsNoTrayOnlyWhenNoneCameInTime)
{
    const auto told = [] {
        std::size_t count = 0;
        for (const auto &entry : gantrix::Log::recentEntries()) {
            count += entry.message.starts_with("no system tray") ? 1 : 0;
        }
        return count;
    };
    const std::size_t before = told();
    AppHarness h;
    h.delegate().didFinishLaunching();
    ASSERT_NE(h.delegate().status(), nullptr);
    ASSERT_FALSE(StatusController::trayAvailable());
    // a panel started with the session brings its tray a moment later: nothing is said at the start
    EXPECT_EQ(told(), before);
    auto *grace = h.delegate().status()->findChild<QTimer *>(QStringLiteral("trayGrace"));
    ASSERT_NE(grace, nullptr);
    EXPECT_TRUE(grace->isActive());
    EXPECT_EQ(grace->intervalAsDuration(), StatusController::trayGrace);
    // the grace ends now rather than in seconds: the word comes once it has
    grace->start(0);
    EXPECT_TRUE(waitUntil([&] {
        return told() == before + 1;
    }));
}

#include "TrayTest.moc"
