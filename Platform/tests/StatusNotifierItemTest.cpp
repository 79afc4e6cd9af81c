// The D-Bus tray item against a fake StatusNotifierWatcher on the test's own bus that appears after the item was
// made, goes away and comes back, as a panel that starts late and restarts.
#include "Platform/StatusNotifierItem.h"

#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "TempDesktop.h"

using platform::StatusNotifierItem;
using testsupport::waitUntil;

namespace
{

/// The watcher a tray host runs: it takes every item that registers, on a connection of its own.
class FakeWatcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")

public:
    // Holds one entry per RegisterStatusNotifierItem call, in call order, with repeats kept, so
    // after the second panel start the test expects two entries.
    std::vector<QString> items;

public Q_SLOTS:
    // ExportAllSlots exports this slot under its own name, so the slot name must match the D-Bus
    // method exactly.
    void RegisterStatusNotifierItem(const QString &service) { items.push_back(service); }
};

/// The desktop's notification service, keeping the summary and body of each notification.
class FakeNotifications final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Holds a summary and body pair for each Notify call, in arrival order.
    std::vector<std::pair<QString, QString>> shown;

public Q_SLOTS:
    uint Notify(const QString &app,
        uint replaces,
        const QString &icon,
        const QString &summary,
        const QString &body,
        const QStringList &actions,
        const QVariantMap &hints,
        int timeout)
    {
        Q_UNUSED(app);
        Q_UNUSED(replaces);
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        shown.emplace_back(summary, body);
        // Hands back the running count as the notification id, so the first call returns 1 and
        // each later call returns a new number.
        return static_cast<uint>(shown.size());
    }
};

// Builds an icon with an opaque white pixmap at 16 and at 22 pixels, which the pixmap test later
// reads back as two entries of 0xff bytes.
QIcon squareIcon()
{
    QIcon icon;
    for (const int side : {16, 22}) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(QColor(255, 255, 255));
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

class StatusNotifierItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected()) {
            FAIL() << "no session bus";
        }
        // Opens a second, named connection so calls from the host cross the bus as a real panel's
        // would, and the same name is passed to disconnectFromBus in TearDown.
        m_host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-tray-host"));
        ASSERT_TRUE(m_host.isConnected());
    }

    void TearDown() override
    {
        // Removes the watcher even when a test ends with it still running, so the next test starts
        // with no tray.
        stopWatcher();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-tray-host"));
    }

    void startWatcher()
    {
        // The object is exported before the service name is claimed, so the item's registration
        // call can find the slot.
        ASSERT_TRUE(m_host.registerObject(QStringLiteral("/StatusNotifierWatcher"),
            &m_watcher,
            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_host.registerService(StatusNotifierItem::watcherService()));
    }

    void stopWatcher()
    {
        // Dropping the name first lets the item see the watcher leave, which the first test waits
        // for through isRegistered turning false.
        m_host.unregisterService(StatusNotifierItem::watcherService());
        m_host.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }

    // Calls the item as the host does, waiting for the answer without blocking the item's side.
    QDBusMessage
    callItem(const QString &service, const QString &interface, const QString &method, const QVariantList &arguments)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, StatusNotifierItem::objectPath(), interface, method);
        call.setArguments(arguments);
        // Replies, including error replies, come back unchanged, so callers check the message type
        // themselves.
        QDBusPendingCallWatcher pending(m_host.asyncCall(call));
        waitUntil([&] {
            return pending.isFinished();
        });
        return pending.reply();
    }

    QVariant property(const QString &service, const QString &name)
    {
        const QDBusMessage reply = callItem(service,
            QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"),
            {QStringLiteral("org.kde.StatusNotifierItem"), name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // Properties.Get wraps the value in a QDBusVariant, so it is unwrapped here; a reply with
        // no arguments yields an invalid QVariant.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // Asks the bus daemon, not the item, so this blocking query cannot stall the item.
    bool onBus(const QString &service) const { return m_host.interface()->isServiceRegistered(service).value(); }

    // This placeholder is replaced by the real connection in SetUp.
    QDBusConnection m_host{QStringLiteral("none")};
    FakeWatcher m_watcher;
};

} // namespace

TEST_F(StatusNotifierItemTest, ATrayThatStartsLaterOrRestartsGetsTheItem)
{
    StatusNotifierItem item(QStringLiteral("org.example.Tray"));
    // Records each registeredChanged value so the whole sequence can be checked at the end.
    std::vector<bool> changes;
    QObject::connect(&item, &StatusNotifierItem::registeredChanged, [&](bool registered) {
        changes.push_back(registered);
    });
    item.setTitle(QStringLiteral("Example"));
    item.setIcon(QStringLiteral("org.example.Tray-symbolic"), squareIcon());
    item.setVisible(true);
    const QString service = item.serviceName();
    // The item takes its bus name before any watcher exists.
    ASSERT_TRUE(waitUntil([&] {
        return onBus(service);
    }));
    EXPECT_FALSE(item.isRegistered()) << "no tray yet";

    // the panel starts, stops and starts again
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        startWatcher();
        ASSERT_TRUE(waitUntil([&] {
            return item.isRegistered();
        }));
        EXPECT_EQ(m_watcher.items.size(), static_cast<std::size_t>(start));
        EXPECT_EQ(m_watcher.items.back(), service);
        stopWatcher();
        ASSERT_TRUE(waitUntil([&] {
            return !item.isRegistered();
        }));
    }
    // One change for each transition, two starts and two stops, with no repeats.
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));

    item.setVisible(false);
    EXPECT_TRUE(waitUntil([&] {
        return !onBus(service);
    })) << "a hidden item leaves the bus, so hosts drop it";
}

TEST_F(StatusNotifierItemTest, TheHostReadsTheIconAndClicksWithWhereTheItemIsAndMessagesAreNotifications)
{
    // The watcher runs before the item is created, so the item can register as soon as it becomes
    // visible.
    startWatcher();
    StatusNotifierItem item(QStringLiteral("org.example.Tray"));
    item.setTitle(QStringLiteral("Example"));
    item.setIcon(QStringLiteral("org.example.Tray-symbolic"), squareIcon());
    item.setToolTip(QStringLiteral("Example"), {});
    std::vector<std::optional<QPoint>> clicks;
    QObject::connect(&item, &StatusNotifierItem::activated, [&](std::optional<QPoint> at) {
        clicks.push_back(at);
    });
    item.setVisible(true);
    ASSERT_TRUE(waitUntil([&] {
        return item.isRegistered();
    }));
    const QString service = item.serviceName();

    EXPECT_EQ(property(service, QStringLiteral("IconName")).toString(), QStringLiteral("org.example.Tray-symbolic"));
    EXPECT_EQ(property(service, QStringLiteral("Title")).toString(), QStringLiteral("Example"));
    EXPECT_EQ(property(service, QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    // A false ItemIsMenu means a host sends Activate on a click instead of asking for a menu.
    EXPECT_FALSE(property(service, QStringLiteral("ItemIsMenu")).toBool());
    // the pixmaps: one per size, width and height then opaque white ARGB pixels in network order
    const QVariant pixmaps = property(service, QStringLiteral("IconPixmap"));
    // The array-of-structures value is not unpacked into a QVariant type, so it is read field by
    // field from the QDBusArgument.
    const QDBusArgument argument = pixmaps.value<QDBusArgument>();
    std::vector<std::pair<int, QByteArray>> read;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        EXPECT_EQ(width, height);
        read.emplace_back(width, bytes);
    }
    argument.endArray();
    // One entry for each of the two sizes squareIcon adds.
    ASSERT_EQ(read.size(), 2U);
    for (const auto &[side, bytes] : read) {
        SCOPED_TRACE(side);
        // Four bytes per pixel, for example 16 × 16 × 4 = 1024 and 22 × 22 × 4 = 1936.
        ASSERT_EQ(bytes.size(), side * side * 4);
        // The first pixel is opaque white, so its alpha and colour bytes are all 0xff.
        EXPECT_EQ(bytes.left(4), QByteArray("\xff\xff\xff\xff", 4));
    }

    const QString sni = QStringLiteral("org.kde.StatusNotifierItem");
    // Both Activate and ContextMenu at 640, 12 must emit activated with that point.
    for (const char *method : {"Activate", "ContextMenu"}) {
        callItem(service, sni, QString::fromLatin1(method), {640, 12});
    }
    // A 0, 0 position is reported as std::nullopt, meaning no known position.
    callItem(service, sni, QStringLiteral("Activate"), {0, 0});
    EXPECT_EQ(clicks, (std::vector<std::optional<QPoint>>{QPoint(640, 12), QPoint(640, 12), std::nullopt}));

    // a message beside the item is a desktop notification
    FakeNotifications notifications;
    // The notification service is put on the host connection, so the item's Notify call crosses
    // the bus.
    ASSERT_TRUE(m_host.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
        &notifications,
        QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(m_host.registerService(QStringLiteral("org.freedesktop.Notifications")));
    item.showMessage(QStringLiteral("Example"), QStringLiteral("Could not save."));
    EXPECT_TRUE(waitUntil([&] {
        return !notifications.shown.empty();
    }));
    EXPECT_EQ(notifications.shown,
        (std::vector<std::pair<QString, QString>>{{QStringLiteral("Example"), QStringLiteral("Could not save.")}}));
    // The local FakeNotifications object is destroyed at the end of this test, so its name and
    // object path are removed before then.
    m_host.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    m_host.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

#include "StatusNotifierItemTest.moc"
