// Global hot keys through the desktop portal's GlobalShortcuts interface on Wayland.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include "Platform/HotKeyGrabber.h"

class QDBusArgument;

namespace platform
{

/// One entry of the portal's shortcut lists (D-Bus a(sa{sv})): an id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

/// Writes the D-Bus structure of one entry.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut);
/// Reads the D-Bus structure of one entry.
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut);

/// Global hot keys through the desktop portal's GlobalShortcuts interface (Wayland sessions whose portal offers it).
/// The portal binds asynchronously and may ask the user first: a binding it does not confirm is reported through
/// `refusedLater`. While nothing is wanted (a hold) the session stays open and presses are ignored, so that the
/// user is not asked again for the same keys.
class PortalHotKeys final : public QObject, public HotKeyGrabber
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PortalHotKeys)

public:
    /// Binds through the portal on `bus`.
    explicit PortalHotKeys(QDBusConnection bus, QObject *parent = nullptr);
    ~PortalHotKeys() override;

    /// True when the portal on `bus` offers GlobalShortcuts (its version property answers, 1 or later).
    static bool available(const QDBusConnection &bus);
    /// The portal's text for a preferred trigger, such as "CTRL+ALT+k"; none for a key without a key symbol.
    static std::optional<std::string> trigger(const gantrix::Shortcut &shortcut);

    std::set<std::uint32_t> replace(const std::vector<HotKeyBinding> &bindings) override;

private Q_SLOTS:
    void sessionCreated(uint response, const QVariantMap &results);
    void shortcutsBound(uint response, const QVariantMap &results);
    void activated(const QDBusMessage &message);

private:
    QString listenForResponse(const char *slot);
    void ask(const QString &method, const QVariantList &arguments);
    void createSession();
    void bindShortcuts();
    void closeSession();
    void refuse(const std::set<std::string> &names);

    QDBusConnection m_bus;
    std::vector<HotKeyBinding> m_wanted; ///< the bindings of the latest replace, with their ids
    std::vector<std::pair<std::string, std::string>> m_bound; ///< names and triggers asked of the session
    std::set<std::string> m_refused; ///< names of m_bound the portal did not bind
    QString m_session;
    QString m_request; ///< the request whose response is awaited
    unsigned m_serial = 0;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::PortalShortcut)
