// SingleInstance and BusNode: the application's first process serving org.freedesktop.Application.
#include "Platform/SingleInstance.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <dbus/dbus.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "BrantleCore/WordsActions.h"
#include "Platform/BusGate.h"
#include "Platform/PlatformError.h"

namespace platform
{

CallerLookup lookUpCaller(const QDBusConnection &connection, const QString &sender)
{
    QDBusConnectionInterface *bus = connection.interface();
    if (bus == nullptr || sender.isEmpty()) {
        return {};
    }
    const QDBusReply<uint> pid = bus->servicePid(sender);
    if (!pid.isValid()) {
        // a unique name is never taken again: nobody owning it means its caller is gone for good
        return CallerLookup{pid.error().name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"),
            std::nullopt};
    }
    return CallerLookup{false, pid.value() == 0 ? std::nullopt : std::optional(static_cast<int>(pid.value()))};
}

std::optional<int> callerPid(const QDBusConnection &connection, const QString &sender)
{
    return lookUpCaller(connection, sender).pid;
}

CallerLookup BusNode::lookUp(const QString &sender) const
{
    return m_lookUp ? m_lookUp(sender) : lookUpCaller(connection(), sender);
}

bool BusNode::callerLeft() const
{
    return calledFromDBus() && lookUp(message().service()).left;
}

void BusNode::answerCallerLeft()
{
    sendErrorReply(QDBusError::Disconnected, QString::fromStdString(brantle::Words::busCallerLeft()));
}

namespace
{

// Answers a call whose caller has left; nobody hears it, but the call has its answer and the log says why.
void answerLeftCaller(BusNode &node, std::size_t links)
{
    platformLog().info("a call with {} {} came from a caller that has left the bus (it gave up waiting): it is not "
                       "carried out",
        links,
        links == 1 ? "link" : "links");
    node.answerCallerLeft();
}

} // namespace

bool BusNode::callerLeftBeforeHandOn(std::size_t links)
{
    if (m_beforeLastLook) {
        m_beforeLastLook();
    }
    if (!callerLeft()) {
        return false;
    }
    answerLeftCaller(*this, links);
    return true;
}

/// The org.freedesktop.Application interface of the exported node; each call is passed to the owning
/// `SingleInstance`.
class ApplicationAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    ApplicationAdaptor(BusNode *node, SingleInstance *owner)
        : QDBusAbstractAdaptor(node)
        , m_node(node)
        , m_owner(owner)
    {
    }

public Q_SLOTS:
    void Activate(const QVariantMap &platformData)
    {
        const CallerLookup caller = lookUpCalling();
        if (caller.left) {
            answerLeftCaller(*m_node, 0);
            return;
        }
        // the click's tokens bring the window forward; what the caller says about itself never names it
        Q_EMIT m_owner->activated(InstanceCall{{}, caller.pid, activationOf(platformData), {}});
    }

    void Open(const QStringList &uris, const QVariantMap &platformData)
    {
        // measured before anything is copied out of the call: no caller makes this process work without end
        qsizetype characters = 0;
        for (const QString &uri : uris) {
            characters += uri.size();
        }
        const SingleInstance::OpenLimits &limits = m_owner->openLimits();
        if (static_cast<std::size_t>(uris.size()) > limits.uris
            || static_cast<std::size_t>(characters) > limits.characters) {
            m_node->sendErrorReply(QDBusError::LimitsExceeded,
                QString::fromStdString(
                    brantle::Words::busTooManyLinks(std::to_string(limits.uris), std::to_string(limits.characters))));
            return;
        }
        // a caller that gave up waiting (this process was stopped, or slow) was told its links were not taken:
        // opening them now would make that untrue, and a caller who tried again would get them twice
        const CallerLookup caller = lookUpCalling();
        if (caller.left) {
            answerLeftCaller(*m_node, static_cast<std::size_t>(uris.size()));
            return;
        }
        InstanceCall call;
        // tokens only bring a window forward; they never name the caller
        call.activation = activationOf(platformData);
        call.uris.reserve(static_cast<std::size_t>(uris.size()));
        for (const QString &uri : uris) {
            call.uris.push_back(uri.toStdString());
        }
        call.senderPid = caller.pid;
        call.sender = m_node->calledFromDBus() ? m_node->message().service().toStdString() : std::string();
        Q_EMIT m_owner->opened(call);
    }

    void ActivateAction(const QString &name, const QVariantList &parameter, const QVariantMap &platformData)
    {
        Q_UNUSED(name);
        Q_UNUSED(parameter);
        Q_UNUSED(platformData);
        // the desktop entry's actions start the program with their own arguments instead
        m_node->sendErrorReply(QDBusError::NotSupported, QString::fromStdString(brantle::Words::busNoActions()));
    }

private:
    static Activation activationOf(const QVariantMap &platformData)
    {
        return Activation{tokenOf(platformData, QStringLiteral("activation-token")),
            tokenOf(platformData, QStringLiteral("desktop-startup-id"))};
    }

    static std::string tokenOf(const QVariantMap &platformData, const QString &key)
    {
        const QVariant value = platformData.value(key);
        return value.typeId() == QMetaType::QString ? Activation::checked(value.toString().toStdString())
                                                    : std::string();
    }

    CallerLookup lookUpCalling() const
    {
        return m_node->calledFromDBus() ? m_node->lookUp(m_node->message().service()) : CallerLookup{};
    }

    BusNode *m_node;
    SingleInstance *m_owner;
};

SingleInstance::SingleInstance(InstanceAddress address, QObject *parent)
    : QObject(parent)
    , m_address(std::move(address))
    , m_node(new BusNode(this))
{
    m_node->m_lookUp = [this](const QString &sender) {
        return lookUp(sender);
    };
    new ApplicationAdaptor(m_node, this);
}

CallerLookup SingleInstance::lookUp(const QString &sender) const
{
    if (m_gate == nullptr) {
        return lookUpCaller(connection(), sender);
    }
    return m_gate->caller(sender.toStdString());
}

SingleInstance::~SingleInstance()
{
    {
        QDBusConnection bus = connection();
        if (m_owned) {
            bus.unregisterService(QString::fromStdString(m_address.busName));
        }
        if (m_registered) {
            bus.unregisterObject(QString::fromStdString(m_address.objectPath));
        }
    }
    if (!m_connectionName.isEmpty()) {
        // the answers leave first; then the connection closes, and after it the relay
        sendAnswers();
        QDBusConnection::disconnectFromBus(m_connectionName);
    }
    m_gate.reset();
}

void SingleInstance::sendAnswers() const
{
    // the connection's thread sends in order: the answers given so far have left once a question that follows them
    // is answered
    connection().call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"),
        QStringLiteral("Ping")));
}

namespace
{

// Takes in every call the bus routed here before now, for `patience` at most, and returns true once all are. They
// have been taken off the connection once a message this process sends itself has come back: the bus delivers in
// order, and the connection's thread takes messages in order (only a reply to a waiting call is taken as soon as it is
// read, which is why the release's own answer says nothing). The gate hands calls on only as earlier ones are
// answered, and puts the echo after them all, so each is answered here as it comes (`node`'s posted calls) while the
// echo is awaited. The echo goes past Qt, which would answer a call to this process without the bus; the connection's
// thread reads its answer.
bool takeInCallsRoutedBefore(const QDBusConnection &bus, QObject *node, std::chrono::milliseconds patience)
{
    auto *raw = static_cast<DBusConnection *>(bus.internalPointer());
    const char *self = raw != nullptr ? dbus_bus_get_unique_name(raw) : nullptr;
    if (self == nullptr) {
        return false;
    }
    DBusMessage *ping = dbus_message_new_method_call(self, "/", "org.freedesktop.DBus.Peer", "Ping");
    if (ping == nullptr) {
        return false;
    }
    DBusPendingCall *echo = nullptr;
    // no time-out of libdbus's own: it would need a timer of the connection's thread
    const bool sent = dbus_connection_send_with_reply(raw, ping, &echo, DBUS_TIMEOUT_INFINITE) != FALSE;
    dbus_message_unref(ping);
    if (!sent || echo == nullptr) {
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + patience;
    while (dbus_pending_call_get_completed(echo) == FALSE && Clock::now() < deadline) {
        QCoreApplication::sendPostedEvents(node);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool back = dbus_pending_call_get_completed(echo) != FALSE;
    if (back) {
        // the calls read just before the echo are in the loop's queue by now
        QCoreApplication::sendPostedEvents(node);
    }
    dbus_pending_call_cancel(echo);
    dbus_pending_call_unref(echo);
    return back;
}

} // namespace

void SingleInstance::release(std::chrono::milliseconds patience)
{
    if (!m_owned) {
        return;
    }
    m_owned = false;
    if (m_gate != nullptr) {
        // closed first: a caller that comes now goes to the bus, and so to the next instance
        m_gate->closeDoor();
    }
    QDBusConnection bus = connection();
    bus.unregisterService(QString::fromStdString(m_address.busName));
    if (!takeInCallsRoutedBefore(bus, m_node, patience)) {
        platformLog().info("the instance gave up its name with calls not taken in yet: their callers hear that it "
                           "left, and hand them to the next instance");
    }
}

QDBusConnection SingleInstance::connection() const
{
    return m_connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_connectionName);
}

namespace
{

// libdbus pauses reading a connection while the messages it has read but not yet freed pass a total (63 MiB by
// default), and resumes when one is freed. Qt's connection reads in a thread of its own while the messages are freed
// in the thread that handled them, and Qt cannot resume reading from there ("Socket notifiers cannot be enabled or
// disabled from another thread"): a few large calls would leave the instance deaf for good. So reading never pauses;
// the gate bounds each message and the calls that wait to be handled.
// True when the connection's bus daemon runs as this user (or it cannot be asked: no local socket); the gate checks
// its own, the session bus is checked here.
bool ownDaemon(const QDBusConnection &bus)
{
    auto *raw = static_cast<DBusConnection *>(bus.internalPointer());
    int fd = -1;
    if (raw == nullptr || dbus_connection_get_socket(raw, &fd) == FALSE) {
        return true;
    }
    int domain = AF_UNIX;
    socklen_t size = sizeof domain;
    return (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 && domain != AF_UNIX) || peerIsThisUser(fd);
}

void neverPauseReading(const QDBusConnection &bus)
{
    auto *raw = static_cast<DBusConnection *>(bus.internalPointer());
    if (raw == nullptr) {
        return;
    }
    dbus_connection_set_max_received_size(raw, LONG_MAX);
    dbus_connection_set_max_received_unix_fds(raw, LONG_MAX);
}

// The largest message the instance takes in: any Open call the default limits accept in ASCII (a string's bytes
// beside its characters, 8 bytes of framing each at most), with room for the header and the click's platform data.
constexpr std::uint64_t messageLimit = SingleInstance::OpenLimits{}.characters + (1U << 20);
static_assert(SingleInstance::OpenLimits{}.uris * 8 < (1U << 19), "the links' framing fits in the room left");
// What the gate lets in. The connection's thread decodes each call as it comes (its text twice as large again) and
// keeps it until the main thread has handled it, so what may wait is what a flood of calls makes the instance hold:
// one Open call of the largest size, or two of any other call (whose links and names are far shorter), with room
// for the small calls of other callers meanwhile. Calls of a click's size (a few hundred bytes; 64 KiB at most) have
// 2 MiB more that no larger call takes, and no caller has more than four calls waiting: however many large calls
// others send, a click finds room. The calls waiting for the clipboard's read (a few KiB each as the instance holds
// them, some 250 at once) have 1 MiB of their own, so a silent clipboard owner keeps no click waiting.
GateLimits gateLimits()
{
    constexpr std::uint64_t otherCalls = 4U << 20;
    return GateLimits{messageLimit,
        otherCalls,
        SingleInstance::interfaceName,
        "Open",
        messageLimit + (1U << 20),
        2 * otherCalls + (1U << 20),
        64U << 10,
        2U << 20,
        4,
        SingleInstance::sharedCallInterface,
        SingleInstance::sharedCallMember,
        1U << 20,
        true};
}

// Said once a run: without the gate an oversized call is read whole before it is refused. Without any session bus
// there is nothing to say here.
void servedWithoutGate(const std::string &why)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        return;
    }
    static std::once_flag once;
    std::call_once(once, [&why] {
        platformLog().error(
            "the instance is served on the session bus without its gate, so an oversized call is read whole "
            "before it is refused: {}",
            why);
    });
}

// What names the door's folder and the bus it serves, as the forwarder reads them.
std::map<std::string, std::string> doorEnvironment()
{
    std::map<std::string, std::string> values;
    for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        if (const char *value = std::getenv(name)) {
            values.emplace(name, value);
        }
    }
    return values;
}

} // namespace

void SingleInstance::openGate()
{
    if (m_gate != nullptr) {
        return;
    }
    auto gate = BusGate::open(gateLimits());
    if (!gate) {
        servedWithoutGate(gate.error().message());
        return;
    }
    static std::atomic<int> connections{0};
    const QString name = QStringLiteral("platform-instance-%1").arg(connections++);
    // says Hello through the gate, as any connection to a bus does
    const QDBusConnection gated = QDBusConnection::connectToBus(QString::fromStdString(gate.value()->address()), name);
    if (!gated.isConnected()) {
        servedWithoutGate(gated.lastError().message().toStdString());
        QDBusConnection::disconnectFromBus(name);
        return;
    }
    m_gate = std::move(gate.value());
    m_connectionName = name;
}

bool SingleInstance::claim()
{
    if (m_owned) {
        return true;
    }
    openGate();
    QDBusConnection bus = connection();
    if (!bus.isConnected() || (m_gate == nullptr && !ownDaemon(bus))) {
        return false;
    }
    neverPauseReading(bus);
    const QString path = QString::fromStdString(m_address.objectPath);
    // exported before the name is taken: a caller that sees the name finds the interfaces
    if (!m_registered) {
        m_registered = bus.registerObject(path, m_node, QDBusConnection::ExportAdaptors);
        if (!m_registered) {
            return false;
        }
    }
    m_owned = bus.registerService(QString::fromStdString(m_address.busName));
    if (!m_owned) {
        bus.unregisterObject(path);
        m_registered = false;
        return false;
    }
    if (m_gate != nullptr) {
        // only the owner of the name has a door: a forwarder tries it first, and the bus once it is gone
        m_gate->openDoor(doorEnvironment(), m_address.busName);
    }
    return true;
}

} // namespace platform

#include "SingleInstance.moc"
