// StatusNotifierItem: the program's own tray item over D-Bus, registering whenever a tray appears.
#pragma once

#include <memory>
#include <optional>

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

namespace platform
{

/// A tray item of our own over D-Bus (the StatusNotifierItem protocol that KDE, GNOME's appindicator extension,
/// waybar and others host): it registers with the session's StatusNotifierWatcher whenever one appears, so a tray
/// started after the program, or restarted, shows the item without a restart. Hosts draw `iconName` from the icon
/// theme (and recolour a symbolic one), else the pixmaps given with it.
class StatusNotifierItem final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusNotifierItem)

public:
    /// The watcher's well-known name on the session bus.
    static QString watcherService();
    /// The path the item's object is served at.
    static QString objectPath();

    /// An item named `id` on `bus`, hidden until `setVisible(true)`.
    explicit StatusNotifierItem(QString id,
        QDBusConnection bus = QDBusConnection::sessionBus(),
        QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    /// The item's title, as hosts list it.
    void setTitle(const QString &title);
    /// The icon: a themed name (empty for none) and the pixmaps hosts use without it.
    void setIcon(const QString &iconName, const QIcon &pixmaps);
    /// The tooltip's title and text.
    void setToolTip(const QString &title, const QString &text);
    /// Tells the user something beside the item: a desktop notification (hosts of this protocol show none of
    /// their own); nothing when no notification service runs.
    void showMessage(const QString &title, const QString &text);
    /// Shows the item (served and registered with the watcher whenever there is one) or takes it off the bus.
    void setVisible(bool visible);
    bool isVisible() const;

    /// True while a watcher holds the item.
    bool isRegistered() const;
    /// True while a watcher has not yet answered the item's registration.
    bool isPending() const;
    /// The bus name the item is served under while visible.
    QString serviceName() const;
    /// The name of the program holding the watcher (the tray host, or the program that serves hosts), as the
    /// system names its process; empty when there is none or the bus does not tell.
    QString watcherProgram() const;

Q_SIGNALS:
    /// The host's primary click; `at` is where the host says the item is (screen coordinates), none when it
    /// gives no place.
    void activated(std::optional<QPoint> at);
    /// A watcher appeared on the bus (a tray started or restarted).
    void watcherAppeared();
    /// A watcher answered the item's registration (taken or refused), or the item lost it.
    void registeredChanged(bool registered);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
