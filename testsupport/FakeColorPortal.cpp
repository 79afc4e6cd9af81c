// FakeColorPortal: a desktop portal on the tests' bus that answers the appearance's colour scheme.
#include "testsupport/FakeColorPortal.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace testsupport
{

namespace
{

// A named connection of its own makes the fake a separate client of the session bus, and the
// destructor closes it by this same name.
const QString connectionName = QStringLiteral("fake-color-portal");
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
const QString group = QStringLiteral("org.freedesktop.appearance");
const QString key = QStringLiteral("color-scheme");

// Wrapping in QDBusVariant marshals the value as a D-Bus variant (type v) instead of its own type,
// the shape portal settings are sent in.
QVariant inVariant(const QVariant &value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

} // namespace

FakeColorPortal::FakeColorPortal(std::uint32_t scheme)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
    , m_scheme(scheme)
{
    // Running only when all three steps succeed, in order: registerService fails while another
    // client owns the portal name, and a failed step skips the ones after it.
    m_running = m_bus.isConnected() && m_bus.registerVirtualObject(path, this) && m_bus.registerService(service);
}

FakeColorPortal::~FakeColorPortal()
{
    // The name goes first so that later tests of the process find no portal, then the object, then
    // the named connection itself.
    m_bus.unregisterService(service);
    m_bus.unregisterObject(path);
    QDBusConnection::disconnectFromBus(connectionName);
}

void FakeColorPortal::setScheme(std::uint32_t scheme)
{
    m_scheme = scheme;
    // The signal carries group, key and the value in one variant, the same shape as a ReadOne
    // reply; setScheme(1) sends ("org.freedesktop.appearance", "color-scheme", <uint32 1>).
    QDBusMessage signal = QDBusMessage::createSignal(path, settings, QStringLiteral("SettingChanged"));
    signal << group << key << inVariant(scheme);
    m_bus.send(signal);
}

QString FakeColorPortal::introspect(const QString &) const
{
    return QStringLiteral("<interface name=\"org.freedesktop.portal.Settings\">"
                          "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                          "<arg type=\"v\" direction=\"out\"/></method>"
                          "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/></signal>"
                          "</interface>");
}

bool FakeColorPortal::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // Returning false leaves signals, replies and calls on other interfaces to the bus library.
    if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != settings) {
        return false;
    }
    const QList<QVariant> arguments = message.arguments();
    // Only exactly two string arguments naming this group and key select the colour scheme.
    const bool colorScheme =
        arguments.size() == 2 && arguments[0].toString() == group && arguments[1].toString() == key;
    if (message.member() == QLatin1String("Read") && colorScheme) {
        // Read answers a variant holding a variant holding the uint32, so a client must unwrap
        // twice.
        connection.send(message.createReply(inVariant(inVariant(m_scheme))));
    } else if (message.member() == QLatin1String("ReadOne") && colorScheme) {
        // ReadOne answers the uint32 in a single variant.
        connection.send(message.createReply(inVariant(m_scheme)));
    } else {
        // Any other member, or any other group or key, gets the portal's NotFound error.
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
            QStringLiteral("Requested setting not found")));
    }
    // Every Settings call has been answered above, so the message counts as handled.
    return true;
}

} // namespace testsupport
