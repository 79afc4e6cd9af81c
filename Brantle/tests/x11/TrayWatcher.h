// The desktop's tray as a live instance sees it on the test's own bus, and the click that tray sends to an icon.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPoint>
#include <QStringList>

namespace testsupport
{

/// The desktop's tray as the instance sees it on the bus: it takes every item that registers.
class TrayWatcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registered)

public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registered() const { return items; }

    /// Serves the tray on `bus` (the test's own: its well-known name is taken by no other test); false when refused.
    bool serve(QDBusConnection bus)
    {
        return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"),
                   this,
                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                       | QDBusConnection::ExportAllSignals)
            && bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }

    /// Clicks the first item's icon at `at`, as the tray sends it; false when none registered or it was not sent.
    bool click(QDBusConnection bus, QPoint at) const
    {
        if (items.isEmpty()) {
            return false;
        }
        // an item may register as "service/path"
        const QString service = items.front().section(QLatin1Char('/'), 0, 0);
        QDBusMessage call = QDBusMessage::createMethodCall(service,
            QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("Activate"));
        call.setArguments({at.x(), at.y()});
        return bus.send(call);
    }

    QStringList items;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service) { items.append(service); }
    void RegisterStatusNotifierHost(const QString &) { }

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();
};

} // namespace testsupport
