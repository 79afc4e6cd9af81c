// Global hot keys through the desktop portal's GlobalShortcuts interface on Wayland.
#include "Platform/PortalHotKeys.h"

#include <xkbcommon/xkbcommon.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "BrantleCore/WordsSettings.h"
#include "Platform/KeyAdapter.h"

namespace
{

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// What the desktop's shortcut settings list for a binding: the clipboard's by the words of its settings row.
QString description(const std::string &name)
{
    return QString::fromStdString(name == "clipboard" ? brantle::Words::clipboardShortcut() : name);
}

} // namespace

namespace platform
{

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

PortalHotKeys::PortalHotKeys(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    m_bus.connect(service,
        desktopPath,
        shortcutsInterface,
        QStringLiteral("Activated"),
        this,
        SLOT(activated(QDBusMessage)));
}

PortalHotKeys::~PortalHotKeys()
{
    // at the end of the process the bus closes the session
    if (QCoreApplication::instance()) {
        closeSession();
    }
}

bool PortalHotKeys::available(const QDBusConnection &bus)
{
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(service,
        desktopPath,
        QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << shortcutsInterface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toUInt() >= 1;
}

std::optional<std::string> PortalHotKeys::trigger(const gantrix::Shortcut &shortcut)
{
    const std::optional<std::uint32_t> keysym = KeyAdapter::usKeysym(shortcut.keyCode);
    char name[64] = {};
    if (!keysym || xkb_keysym_get_name(*keysym, name, sizeof name) <= 0) {
        return std::nullopt;
    }
    using M = gantrix::Shortcut::Modifiers;
    std::string text;
    // command is Ctrl, control is Super (the portal's LOGO), option is Alt
    for (const auto &[modifier, word] : {std::pair{M::command, "CTRL"},
             std::pair{M::option, "ALT"},
             std::pair{M::shift, "SHIFT"},
             std::pair{M::control, "LOGO"}}) {
        if (shortcut.modifiers.contains(modifier)) {
            text += word;
            text += '+';
        }
    }
    return text + name;
}

std::set<std::uint32_t> PortalHotKeys::replace(const std::vector<HotKeyBinding> &bindings)
{
    m_wanted = bindings;
    if (bindings.empty()) {
        return {};
    }
    std::set<std::uint32_t> refused;
    std::vector<std::pair<std::string, std::string>> asked;
    for (const HotKeyBinding &binding : bindings) {
        if (const std::optional<std::string> text = trigger(binding.shortcut)) {
            asked.emplace_back(binding.name, *text);
        } else {
            refused.insert(binding.id);
        }
    }
    if (asked != m_bound || (m_session.isEmpty() && m_request.isEmpty())) {
        m_bound = std::move(asked);
        m_refused.clear();
        closeSession();
        if (!m_bound.empty()) {
            createSession();
        }
        return refused;
    }
    // the same keys as before: the session keeps them and nothing is asked again
    for (const HotKeyBinding &binding : bindings) {
        if (m_refused.contains(binding.name)) {
            refused.insert(binding.id);
        }
    }
    return refused;
}

QString PortalHotKeys::listenForResponse(const char *slot)
{
    if (!m_request.isEmpty()) {
        m_bus.disconnect(service, m_request, requestInterface, QStringLiteral("Response"), this, nullptr);
    }
    const QString token = QStringLiteral("gantrix%1").arg(++m_serial);
    // the portal names the request after our unique bus name and the token; listen before asking
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    m_bus.connect(service, m_request, requestInterface, QStringLiteral("Response"), this, slot);
    return token;
}

void PortalHotKeys::ask(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, desktopPath, shortcutsInterface, method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        // the answer comes as the request's response; an error here means there will be none
        if (done->isError()) {
            refuse({});
        }
    });
}

void PortalHotKeys::createSession()
{
    const QString token = listenForResponse(SLOT(sessionCreated(uint, QVariantMap)));
    ask(QStringLiteral("CreateSession"),
        {QVariantMap{{QStringLiteral("handle_token"), token},
            {QStringLiteral("session_handle_token"), QStringLiteral("gantrix%1").arg(m_serial)}}});
}

void PortalHotKeys::sessionCreated(uint response, const QVariantMap &results)
{
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    m_session =
        handle.canConvert<QDBusObjectPath>() ? qvariant_cast<QDBusObjectPath>(handle).path() : handle.toString();
    if (response != 0 || m_session.isEmpty()) {
        m_session.clear();
        refuse({});
        return;
    }
    bindShortcuts();
}

void PortalHotKeys::bindShortcuts()
{
    const QString token = listenForResponse(SLOT(shortcutsBound(uint, QVariantMap)));
    QList<PortalShortcut> shortcuts;
    for (const auto &[name, text] : m_bound) {
        shortcuts.append({QString::fromStdString(name),
            {{QStringLiteral("description"), description(name)},
                {QStringLiteral("preferred_trigger"), QString::fromStdString(text)}}});
    }
    ask(QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(m_session)),
            QVariant::fromValue(shortcuts),
            QString(),
            QVariantMap{{QStringLiteral("handle_token"), token}}});
}

void PortalHotKeys::shortcutsBound(uint response, const QVariantMap &results)
{
    m_bus.disconnect(service, m_request, requestInterface, QStringLiteral("Response"), this, nullptr);
    m_request.clear();
    if (response != 0) {
        refuse({});
        return;
    }
    QList<PortalShortcut> bound;
    results.value(QStringLiteral("shortcuts")).value<QDBusArgument>() >> bound;
    std::set<std::string> missing;
    for (const auto &entry : m_bound) {
        const std::string &name = entry.first;
        const bool present = std::any_of(bound.cbegin(), bound.cend(), [&](const PortalShortcut &one) {
            return one.id.toStdString() == name;
        });
        if (!present) {
            missing.insert(name);
        }
    }
    if (!missing.empty()) {
        refuse(missing);
    }
}

void PortalHotKeys::refuse(const std::set<std::string> &names)
{
    // no names: the whole request failed
    std::set<std::uint32_t> ids;
    for (const auto &[name, text] : m_bound) {
        if (names.empty() || names.contains(name)) {
            m_refused.insert(name);
        }
    }
    for (const HotKeyBinding &binding : m_wanted) {
        if (m_refused.contains(binding.name)) {
            ids.insert(binding.id);
        }
    }
    if (!ids.empty() && refusedLater) {
        refusedLater(ids);
    }
}

void PortalHotKeys::activated(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || qvariant_cast<QDBusObjectPath>(arguments[0]).path() != m_session) {
        return;
    }
    const std::string id = arguments[1].toString().toStdString();
    for (const HotKeyBinding &binding : m_wanted) {
        if (binding.name == id) {
            deliver(binding.id);
            return;
        }
    }
}

void PortalHotKeys::closeSession()
{
    if (!m_request.isEmpty()) {
        m_bus.disconnect(service, m_request, requestInterface, QStringLiteral("Response"), this, nullptr);
        m_request.clear();
    }
    if (m_session.isEmpty()) {
        return;
    }
    m_bus.asyncCall(QDBusMessage::createMethodCall(service,
        m_session,
        QStringLiteral("org.freedesktop.portal.Session"),
        QStringLiteral("Close")));
    m_session.clear();
}

} // namespace platform
