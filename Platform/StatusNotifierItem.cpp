// StatusNotifierItem: the program's own tray item over D-Bus, registering whenever a tray appears.
#include "Platform/StatusNotifierItem.h"

#include <atomic>
#include <utility>

#include <unistd.h>

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QtEndian>

namespace platform
{

/// One pixmap as the protocol sends it: width, height and ARGB32 pixels in network byte order.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using SniPixmaps = QList<SniPixmap>;

/// The tooltip: an icon name, its pixmaps, a title and a text.
struct SniToolTip {
    QString iconName;
    SniPixmaps pixmaps;
    QString title;
    QString text;
};

} // namespace platform

// These declarations let QVariant and the D-Bus properties carry the two structs; the
// constructor's qDBusRegisterMetaType calls then use the stream operators below.
Q_DECLARE_METATYPE(platform::SniPixmap)
Q_DECLARE_METATYPE(platform::SniToolTip)

namespace platform
{

// Writes a D-Bus structure of width, height and pixel bytes; operator>> must read the fields in
// this same order.
QDBusArgument &operator<<(QDBusArgument &argument, const SniPixmap &pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SniPixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

// The tooltip structure nests the pixmap list between the icon name and the title, in the order
// operator>> reads it back.
QDBusArgument &operator<<(QDBusArgument &argument, const SniToolTip &tip)
{
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SniToolTip &tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

namespace
{

// Renders the icon at each size it lists, or at 16, 22, 24 and 32 when it lists none but is not
// null; a null icon gives an empty list, and sizes that render to a null image are skipped.
SniPixmaps pixmapsOf(const QIcon &icon)
{
    SniPixmaps pixmaps;
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty() && !icon.isNull()) {
        sizes = {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32)};
    }
    for (const QSize &size : sizes) {
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) {
            continue;
        }
        // Four bytes a pixel: a 16×16 image takes 1024 bytes. Rows are read one at a time through
        // constScanLine.
        QByteArray argb(static_cast<qsizetype>(image.width()) * image.height() * 4, Qt::Uninitialized);
        auto *out = reinterpret_cast<quint32 *>(argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                *out++ = qToBigEndian(line[x]);
            }
        }
        pixmaps.append(SniPixmap{image.width(), image.height(), std::move(argb)});
    }
    return pixmaps;
}

} // namespace

/// What the item shows, as the adaptor serves it.
struct ItemState {
    // The adaptor reads this by reference, so a setter's change is served at the next property
    // read without being copied over.
    QString id;
    QString title;
    QString iconName;
    SniPixmaps pixmaps;
    QString tipTitle;
    QString tipText;
};

/// The org.kde.StatusNotifierItem interface of the item's object.
class StatusNotifierAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ empty)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(platform::SniPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(platform::SniPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(platform::SniPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(platform::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    // Made as a child of `node`, so registering that object with ExportAdaptors exports it;
    // `state` must outlive it.
    StatusNotifierAdaptor(QObject *node, const ItemState &state, StatusNotifierItem *owner)
        : QDBusAbstractAdaptor(node)
        , m_state(state)
        , m_owner(owner)
    {
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_state.id; }
    QString title() const { return m_state.title; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString empty() const { return {}; }
    QString iconName() const { return m_state.iconName; }
    SniPixmaps iconPixmap() const { return m_state.pixmaps; }
    SniPixmaps noPixmaps() const { return {}; }
    // The tooltip carries no icon of its own, only the title and text.
    SniToolTip toolTip() const { return {{}, {}, m_state.tipTitle, m_state.tipText}; }
    // without a menu of its own a host sends both clicks as calls, and the program opens its panel
    bool itemIsMenu() const { return false; }
    // With ItemIsMenu false, this path tells hosts there is no menu object to read.
    QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }

public Q_SLOTS:
    // The primary, secondary and context-menu clicks all end in the same `activated` signal.
    void Activate(int x, int y) { click(x, y); }
    void SecondaryActivate(int x, int y) { click(x, y); }
    void ContextMenu(int x, int y) { click(x, y); }
    // Scrolling over the item does nothing.
    void Scroll(int delta, const QString &orientation)
    {
        Q_UNUSED(delta);
        Q_UNUSED(orientation);
    }

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString &status);

private:
    // (0, 0) gives no place; (120, 5) gives QPoint(120, 5).
    void click(int x, int y)
    {
        // hosts that cannot tell where the item is send the origin
        const std::optional<QPoint> at = (x == 0 && y == 0) ? std::nullopt : std::optional<QPoint>(QPoint(x, y));
        Q_EMIT m_owner->activated(at);
    }

    const ItemState &m_state;
    StatusNotifierItem *m_owner;
};

// `state` is declared before `node`, so `node`, and with it the adaptor child that holds a
// reference to `state`, is destroyed first.
struct StatusNotifierItem::Impl {
    QDBusConnection bus;
    ItemState state;
    QObject node;
    StatusNotifierAdaptor *adaptor = nullptr;
    QString service;
    // `visible` is what was last asked for; `served` means the object and bus name are registered;
    // `registered` means a watcher took the item; `pending` means a registration awaits its
    // answer.
    bool visible = false;
    bool served = false;
    bool registered = false;
    bool pending = false;
    // Numbers the registration attempts; a hide or a new registration bumps it, so an older answer
    // no longer matches.
    int attempt = 0;

    explicit Impl(QDBusConnection connection)
        : bus(std::move(connection))
    {
    }
};

QString StatusNotifierItem::watcherService()
{
    return QStringLiteral("org.kde.StatusNotifierWatcher");
}

QString StatusNotifierItem::objectPath()
{
    return QStringLiteral("/StatusNotifierItem");
}

StatusNotifierItem::StatusNotifierItem(QString id, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_impl(std::make_unique<Impl>(std::move(bus)))
{
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmaps>();
    qDBusRegisterMetaType<SniToolTip>();
    // The process ID with a counter shared by all items keeps every item's bus name distinct: the
    // second item made in process 4321 is org.kde.StatusNotifierItem-4321-2.
    static std::atomic<int> instances{0};
    m_impl->service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++instances);
    m_impl->state.id = std::move(id);
    m_impl->adaptor = new StatusNotifierAdaptor(&m_impl->node, m_impl->state, this);

    auto *watch = new QDBusServiceWatcher(watcherService(),
        m_impl->bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
        this);
    connect(watch, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (m_impl->visible) {
            // The item is already served, so this only sends the registration to the new watcher;
            // a hidden item stays off it.
            setVisible(true);
        }
        Q_EMIT watcherAppeared();
    });
    connect(watch, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // Only an item that was registered reports losing it.
        if (std::exchange(m_impl->registered, false)) {
            Q_EMIT registeredChanged(false);
        }
    });
}

StatusNotifierItem::~StatusNotifierItem()
{
    // leaves the bus without telling anyone: whoever listens may be going away too
    blockSignals(true);
    setVisible(false);
}

void StatusNotifierItem::setTitle(const QString &title)
{
    m_impl->state.title = title;
    Q_EMIT m_impl->adaptor->NewTitle();
}

void StatusNotifierItem::setIcon(const QString &iconName, const QIcon &pixmaps)
{
    m_impl->state.iconName = iconName;
    m_impl->state.pixmaps = pixmapsOf(pixmaps);
    Q_EMIT m_impl->adaptor->NewIcon();
}

void StatusNotifierItem::setToolTip(const QString &title, const QString &text)
{
    m_impl->state.tipTitle = title;
    m_impl->state.tipText = text;
    Q_EMIT m_impl->adaptor->NewToolTip();
}

void StatusNotifierItem::setVisible(bool visible)
{
    Impl &impl = *m_impl;
    // Recorded before the bus check, so on a disconnected bus the wish is kept and nothing else
    // happens.
    impl.visible = visible;
    if (!impl.bus.isConnected()) {
        return;
    }
    if (!visible) {
        // Bumping the attempt makes the answer to any registration still in flight be ignored.
        ++impl.attempt;
        impl.pending = false;
        if (std::exchange(impl.served, false)) {
            // a host drops the item when its name leaves the bus
            impl.bus.unregisterService(impl.service);
            impl.bus.unregisterObject(objectPath());
        }
        if (std::exchange(impl.registered, false)) {
            Q_EMIT registeredChanged(false);
        }
        return;
    }
    if (!impl.served) {
        // Served only when both the object and the name register; on failure the object is taken
        // back off so nothing stays half-exported, and the next setVisible(true) tries again.
        impl.served = impl.bus.registerObject(objectPath(), &impl.node, QDBusConnection::ExportAdaptors)
            && impl.bus.registerService(impl.service);
        if (!impl.served) {
            impl.bus.unregisterObject(objectPath());
            return;
        }
    }
    const QDBusConnectionInterface *names = impl.bus.interface();
    // Asks the bus daemon and waits for its reply. Without a watcher the item stays served, and
    // the watcher's registration handler calls this again when one appears.
    if (names == nullptr || !names->isServiceRegistered(watcherService()).value()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService(),
        QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.kde.StatusNotifierWatcher"),
        QStringLiteral("RegisterStatusNotifierItem"));
    call.setArguments({impl.service});
    const int attempt = ++impl.attempt;
    impl.pending = true;
    // The watcher is parented to this item, so it is freed with the item if no answer ever comes.
    auto *pending = new QDBusPendingCallWatcher(impl.bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        // an answer to an attempt a later hide or registration replaced means nothing now
        if (attempt != m_impl->attempt || !m_impl->visible) {
            return;
        }
        // Any error reply counts as refused; registeredChanged is emitted after every current
        // answer, even when the value did not change.
        const bool taken = !done->isError();
        m_impl->pending = false;
        m_impl->registered = taken;
        Q_EMIT registeredChanged(taken);
    });
}

void StatusNotifierItem::showMessage(const QString &title, const QString &text)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("Notify"));
    // Per the notification protocol: the item's title as the application name, 0 for a new
    // notification rather than a replacement, an icon name, summary and body, no actions or hints,
    // and -1 for the server's default timeout.
    call.setArguments(
        {m_impl->state.title, 0U, QStringLiteral("dialog-warning"), title, text, QStringList(), QVariantMap(), -1});
    // no answer is awaited: a desktop without a notification service simply shows nothing
    m_impl->bus.asyncCall(call);
}

bool StatusNotifierItem::isVisible() const
{
    return m_impl->visible;
}

bool StatusNotifierItem::isRegistered() const
{
    return m_impl->registered;
}

bool StatusNotifierItem::isPending() const
{
    return m_impl->pending;
}

QString StatusNotifierItem::serviceName() const
{
    return m_impl->service;
}

// Finds the watcher's process through the bus daemon and reads its name from /proc/<pid>/comm; no
// bus interface, no process ID, an ID of 0 or an unreadable file each give an empty string.
QString StatusNotifierItem::watcherProgram() const
{
    const QDBusConnectionInterface *names = m_impl->bus.interface();
    if (names == nullptr) {
        return {};
    }
    const QDBusReply<uint> pid = names->servicePid(watcherService());
    if (!pid.isValid() || pid.value() == 0) {
        return {};
    }
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.value()));
    if (!comm.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(comm.readAll()).trimmed();
}

} // namespace platform

#include "StatusNotifierItem.moc"
