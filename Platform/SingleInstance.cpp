#include "Platform/SingleInstance.h"

#include <utility>

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace platform
{

std::optional<int> callerPid(const QDBusConnection &connection, const QString &sender)
{
    QDBusConnectionInterface *bus = connection.interface();
    if (bus == nullptr || sender.isEmpty()) {
        return std::nullopt;
    }
    const QDBusReply<uint> pid = bus->servicePid(sender);
    if (!pid.isValid() || pid.value() == 0) {
        return std::nullopt;
    }
    return static_cast<int>(pid.value());
}

/// The exported org.freedesktop.Application object; each call is passed to the owning `SingleInstance`.
class ApplicationInterface final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationInterface(SingleInstance *owner)
        : QObject(owner)
        , m_owner(owner)
    {
    }

public Q_SLOTS:
    void Activate(const QVariantMap &platformData)
    {
        // what the caller says about itself (platform data) is never used to name it
        Q_UNUSED(platformData);
        Q_EMIT m_owner->activated(InstanceCall{{}, sender()});
    }

    void Open(const QStringList &uris, const QVariantMap &platformData)
    {
        Q_UNUSED(platformData);
        InstanceCall call;
        call.uris.reserve(static_cast<std::size_t>(uris.size()));
        for (const QString &uri : uris) {
            call.uris.push_back(uri.toStdString());
        }
        call.senderPid = sender();
        Q_EMIT m_owner->opened(call);
    }

    void ActivateAction(const QString &name, const QVariantList &parameter, const QVariantMap &platformData)
    {
        Q_UNUSED(name);
        Q_UNUSED(parameter);
        Q_UNUSED(platformData);
        // the desktop entry's actions start the program with their own arguments instead
        sendErrorReply(QDBusError::NotSupported, QStringLiteral("This application offers no actions here."));
    }

private:
    std::optional<int> sender() const
    {
        return calledFromDBus() ? callerPid(connection(), message().service()) : std::nullopt;
    }

    SingleInstance *m_owner;
};

SingleInstance::SingleInstance(InstanceAddress address, QObject *parent)
    : QObject(parent)
    , m_address(std::move(address))
{
}

SingleInstance::~SingleInstance()
{
    if (m_owned) {
        QDBusConnection bus = connection();
        bus.unregisterService(QString::fromStdString(m_address.busName));
    }
    if (m_interface != nullptr) {
        connection().unregisterObject(QString::fromStdString(m_address.objectPath));
    }
}

QDBusConnection SingleInstance::connection() const
{
    return QDBusConnection::sessionBus();
}

bool SingleInstance::claim()
{
    if (m_owned) {
        return true;
    }
    QDBusConnection bus = connection();
    if (!bus.isConnected()) {
        return false;
    }
    const QString path = QString::fromStdString(m_address.objectPath);
    if (m_interface == nullptr) {
        auto *object = new ApplicationInterface(this);
        // exported before the name is taken: a caller that sees the name finds the interface
        if (!bus.registerObject(path, QString::fromLatin1(interfaceName), object, QDBusConnection::ExportAllSlots)) {
            delete object;
            return false;
        }
        m_interface = object;
    }
    m_owned = bus.registerService(QString::fromStdString(m_address.busName));
    if (!m_owned) {
        bus.unregisterObject(path);
        delete m_interface;
        m_interface = nullptr;
    }
    return m_owned;
}

} // namespace platform

#include "SingleInstance.moc"
