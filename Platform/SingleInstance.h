// SingleInstance and BusNode: the application's first process serving org.freedesktop.Application.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

#include "Platform/BusGateCaller.h"
#include "Platform/InstanceAddress.h"
#include "Platform/Launcher.h"

namespace platform
{

class BusGate;

/// What one call of another process brought: its links (empty for a plain activation) and the process ID the bus
/// daemon gives for the caller (none when it cannot say).
struct InstanceCall {
    std::vector<std::string> uris;
    std::optional<int> senderPid;
    /// The click's activation tokens from the platform data ("activation-token", "desktop-startup-id"); only a
    /// token of a plausible form is kept.
    Activation activation;
    /// The caller's unique name on the bus (":1.42"), one per connection; empty when not called over the bus.
    std::string sender;

    bool operator==(const InstanceCall &) const = default;
};

/// The object exported at an instance's path. Its interfaces are adaptors made as its children; while a call is
/// handled, its context tells who called and answers with errors.
class BusNode final : public QObject, public QDBusContext
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusNode)

public:
    /// A node owned by `parent`.
    explicit BusNode(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    /// True when the caller of the call being handled has left the bus: it gave up waiting (a caller that is
    /// stopped, or slow, answered late, has its answer told nowhere), so the call must change nothing. False while
    /// it is there, outside a call, or when the bus cannot say.
    bool callerLeft() const;
    /// Answers the call being handled as one whose caller has left (nobody hears it, but no call stays unanswered).
    void answerCallerLeft();
    /// The last look at the caller, right before the call being handled is carried out (its `links` handed on to be
    /// opened): true when the caller has left the bus by now, and the call is then answered so (`answerCallerLeft`)
    /// and said in the log. A look when the call arrives misses a caller that gives up while this process is slow,
    /// or stopped, in between.
    bool callerLeftBeforeHandOn(std::size_t links);
    /// Runs right before each last look; tests make the caller leave there.
    void setBeforeLastLook(std::function<void()> hook) { m_beforeLastLook = std::move(hook); }
    /// What is known of the caller named `sender` (its unique name on the bus), as its instance looks it up.
    CallerLookup lookUp(const QString &sender) const;

private:
    friend class SingleInstance;

    std::function<void()> m_beforeLastLook;
    std::function<CallerLookup(const QString &)> m_lookUp;
};

/// The first process of an application on the session bus: it serves org.freedesktop.Application (Activate, Open,
/// ActivateAction) and the adaptors added to `node()` at the address, and owns the bus name. Each call is reported
/// through a signal while the caller still waits for the reply, so the caller's process is alive while it is looked at.
/// It is served on a connection of its own, through a `BusGate`, which tells whether a caller left and its process ID
/// (so no call waits for a question to the bus, however busy the bus is): a message from the bus larger than any Open
/// call the default limits take (their characters as ASCII, with 1 MiB for the framing and the click's platform data),
/// or any other call over 4 MiB, is dropped as it streams in, never held whole, and so is a call while those not yet
/// handled leave no room for it (one Open call of the largest size, or two other calls of the largest, with 1 MiB
/// for small calls besides, and 2 MiB more for calls of a click's size only) or its caller has four waiting; a call
/// among them is answered with org.freedesktop.DBus.Error.LimitsExceeded when too large, else with
/// `InstanceClient::busyError`, and other callers are answered meanwhile, the caller handed the fewest calls first.
/// Calls of `sharedCallMember`, which all wait for one read of the clipboard, have 1 MiB of their own instead and are
/// handed on at once. While it owns the name, the gate's door (`BusGate::openDoor`) takes the same calls straight from
/// this user's processes, under the same rules, so that a flood queued in the bus never holds a click up.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    /// The interface served: "org.freedesktop.Application".
    static constexpr const char *interfaceName = "org.freedesktop.Application";
    /// The call of the adaptors that waits for the clipboard's read, shared by all made while it runs.
    static constexpr const char *sharedCallInterface = "com.gantrix.Brantle.Actions";
    static constexpr const char *sharedCallMember = "OpenClipboard";
    /// The most links one Open call may carry, and the most characters they may have together; a larger call is
    /// answered with org.freedesktop.DBus.Error.LimitsExceeded before anything else is made of it.
    struct OpenLimits {
        std::size_t uris = 1000;
        std::size_t characters = 16 * 1024 * 1024;
    };

    /// An instance for the address on the session bus; nothing is exported until `claim`.
    explicit SingleInstance(InstanceAddress address, QObject *parent = nullptr);
    ~SingleInstance() override;

    /// Exports the interface, then asks for the bus name without queueing; true when this process owns it now.
    /// False (and nothing stays exported) when another process owns it or there is no session bus.
    bool claim();
    /// How long a release takes in the calls that came before it, at most: a quit ends soon however many wait.
    static constexpr std::chrono::milliseconds releasePatience{250};

    /// Gives the name up, then hands on (`opened`, `activated`) and answers each call the bus routed here before, for
    /// `patience` at most; the interfaces stay exported, so a call handed on later (by the loop, or
    /// `QCoreApplication::sendPostedEvents` of `node()`) is still answered. A call not handed on by the time this
    /// process leaves the bus is never answered: its caller hears the instance left and hands it to the next. Nothing
    /// when the name is not owned.
    void release(std::chrono::milliseconds patience = releasePatience);
    /// Returns once the answers to every call handled so far have reached the bus, so that a caller told nothing
    /// (its instance gone) knows its call was never taken.
    void sendAnswers() const;
    /// True while this process owns the name.
    bool owned() const { return m_owned; }
    /// The address served.
    const InstanceAddress &address() const { return m_address; }
    /// The connection the instance is served on: the gated one once `claim` made it, else the session bus.
    QDBusConnection connection() const;
    /// The limits of an Open call: the defaults unless set.
    const OpenLimits &openLimits() const { return m_openLimits; }
    void setOpenLimits(OpenLimits limits) { m_openLimits = limits; }
    /// The object exported at the address's path: further interfaces are adaptors made as its children before
    /// `claim`.
    BusNode *node() const { return m_node; }

Q_SIGNALS:
    /// Another process handed links over (Open).
    void opened(const platform::InstanceCall &call);
    /// Another process started the application again without links (Activate), with its click's tokens.
    void activated(const platform::InstanceCall &call);

private:
    friend class ApplicationAdaptor;

    void openGate();
    /// What the gate heard of `sender`; without the gate, the bus daemon's answer.
    CallerLookup lookUp(const QString &sender) const;

    InstanceAddress m_address;
    std::unique_ptr<BusGate> m_gate;
    // the gated connection's name; empty while the session bus serves
    QString m_connectionName;
    BusNode *m_node = nullptr;
    bool m_registered = false;
    bool m_owned = false;
    OpenLimits m_openLimits;
};

/// The process ID of the peer that sent the message being handled (as the bus daemon knows it); none when unknown.
std::optional<int> callerPid(const QDBusConnection &connection, const QString &sender);

/// Asks the bus daemon about the peer `sender` in one round trip (its process ID, which it gives only for a peer
/// still connected); it waits for the bus.
CallerLookup lookUpCaller(const QDBusConnection &connection, const QString &sender);

} // namespace platform
