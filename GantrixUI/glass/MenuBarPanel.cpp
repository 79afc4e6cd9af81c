// The tray panel: its window, placement under the tray icon, animation and closing.
#include "GantrixUI/glass/MenuBarPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/SurfaceHide.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassWindow.h"
#include "Platform/WindowSystem.h"
#include "Platform/X11Atom.h"

namespace gantrix
{

namespace
{

/// Tells when the X11 desktop (workspace) changes: the root window's _NET_CURRENT_DESKTOP property, watched over a
/// connection of its own so that nothing Qt does with the root window's events can hide a change.
class DesktopSwitchWatch final : public QObject
{
public:
    explicit DesktopSwitchWatch(std::function<void()> switched)
        : m_switched(std::move(switched))
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            return;
        }
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection) != 0) {
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_atom = platform::X11::atom(m_connection, "_NET_CURRENT_DESKTOP");
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &DesktopSwitchWatch::read);
    }
    ~DesktopSwitchWatch() override
    {
        delete m_notifier;
        if (m_connection != nullptr) {
            xcb_disconnect(m_connection);
        }
    }

private:
    void read()
    {
        bool switched = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                switched = switched || reinterpret_cast<xcb_property_notify_event_t *>(event)->atom == m_atom;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection) != 0) {
            m_notifier->setEnabled(false);
        }
        if (switched && m_atom != XCB_ATOM_NONE) {
            // the callback may delete this watch: leave it last
            const std::function<void()> switchedNow = m_switched;
            switchedNow();
        }
    }

    std::function<void()> m_switched;
    xcb_connection_t *m_connection = nullptr;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace

MenuWindow::MenuWindow(QWidget *parent)
    : FloatingPanel(parent)
{
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // the window is no stop of its own: the keys start at its first control
    setFocusPolicy(Qt::NoFocus);
    // described as a frame from the first look of assistive technology
    AccessibleControl::install();
    // whatever it hosts lies on the glass, inside the shadow's room
    setContentsMargins(shadowRoom());
}

void MenuWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        onEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

ShadowSpec MenuWindow::shadow(ColorScheme scheme)
{
    return GlassCard::shadow(scheme);
}

QMargins MenuWindow::shadowRoom() const
{
    if (!testAttribute(Qt::WA_TranslucentBackground)) {
        return {};
    }
    const ShadowSpec spec = shadow(ColorScheme::light);
    const int blur = static_cast<int>(Look::shadowMargin(spec));
    const int down = static_cast<int>(std::ceil(spec.y));
    return {blur, std::max(0, blur - down), blur, blur + down};
}

QPointF MenuWindow::growAnchor() const
{
    return {0.5, height() > 0 ? shadowRoom().top() / static_cast<double>(height()) : 0.0};
}

void MenuWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(contentsRect());
    const Backdrop backdrop = Backdrop::of(this);
    if (shape != QRectF(rect())) {
        // the shadow lies outside the glass only: under it, it would darken the see-through glass
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        painter.save();
        painter.setClipPath(outside.subtracted(Look::continuousRoundedRect(shape, cornerRadius)));
        Look::paintShadow(painter, shape, cornerRadius, shadow(backdrop.scheme));
        painter.restore();
    }
    painter.save();
    painter.setClipPath(Look::continuousRoundedRect(shape, cornerRadius));
    backdrop.paint(painter, shape);
    painter.restore();
    Look::strokeInside(painter, shape, cornerRadius, 1, Surface::cardStroke().resolve(backdrop.scheme));
}

void MenuWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    GlassSurface::applyShape(this, cornerRadius);
    Q_EMIT resized();
}

bool MenuWindow::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Escape belongs to the panel before any shortcut
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return FloatingPanel::event(event);
}

MenuBarPanel::MenuBarPanel(QSystemTrayIcon *item, QWidget *content, QObject *parent)
    : QObject(parent)
    , m_item(item)
    , m_panel(new MenuWindow)
    , m_content(content)
{
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    if (content != nullptr) {
        layout->addWidget(content);
    }
    m_panel->onEscape = [self = QPointer<MenuBarPanel>(this)] {
        if (self != nullptr) {
            self->close();
        }
    };
    anchor = [this] {
        return itemAnchor();
    };
    compositorPlaces = [] {
        return platform::WindowSystem::wayland();
    };
    measure = [this] {
        return m_content != nullptr ? HostedPanel::fittingSize(m_content) : HostedPanel::fittingSize(QSizeF(0, 0));
    };
    connect(m_panel, &MenuWindow::resignedKey, this, [this] {
        if (m_isShown) {
            m_resignedAt.start();
            close();
        }
    });
    connect(m_panel, &MenuWindow::resized, this, &MenuBarPanel::keepEdge);
    if (content != nullptr) {
        // content that grows or shrinks while open resizes the panel, its edge at the tray staying put
        content->installEventFilter(this);
    }
    m_panel->installEventFilter(this);
}

bool MenuBarPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::Close && m_isShown && !SurfaceHide::quitting()) {
        // Nothing of this program closes the panel's window but a quit: this is the desktop's close (its close key,
        // a compositor's kill), which is the user's. The panel closes as by Escape, once the event loop is back (it
        // may come while the toolkit waits inside a paint), and a click on the icon right after opens it again
        // instead of counting as the click that took the keyboard.
        event->ignore();
        // only the showing it was meant for
        QTimer::singleShot(0, this, [this, showing = m_motion.generation()] {
            if (m_motion.generation() == showing) {
                close();
            }
        });
        return true;
    }
    if (event->type() == QEvent::LayoutRequest && m_isShown && (watched == m_content || watched == m_panel)) {
        const QSize size = windowSize(measure());
        if (size != m_panel->size()) {
            m_panel->setFixedSize(size);
        }
    }
    return false;
}

MenuBarPanel::~MenuBarPanel()
{
    delete m_panel;
}

std::optional<QRect> MenuBarPanel::itemAnchor() const
{
    if (m_item != nullptr && m_item->geometry().isValid() && !m_item->geometry().isEmpty()) {
        return m_item->geometry();
    }
    // trays that do not say where their icon is: the click was on it, so the pointer is there
    return QRect(QCursor::pos(), QSize(0, 0));
}

QRect MenuBarPanel::hostAnchor(QPoint at, const QRect &visible)
{
    // origin() opens the panel 6 below the rectangle (6 above it for a bar at the bottom): a rectangle that ends 6
    // short of the free area puts the panel right at its edge
    if (at.y() < visible.top()) {
        const int bottom = visible.top() - 6;
        return {at.x(), std::min(at.y(), bottom), 0, std::max(0, bottom - at.y())};
    }
    if (at.y() > visible.bottom()) {
        const int top = visible.bottom() + 1 + 6;
        return {at.x(), top, 0, std::max(0, at.y() - top)};
    }
    return {at, QSize(0, 0)};
}

QPoint MenuBarPanel::origin(const QRect &button, const QSize &size, const QRect &visible)
{
    const double midX = button.x() + button.width() / 2.0;
    double x = midX - size.width() / 2.0;
    if (x <= visible.x() + 8) {
        x = visible.x() + 8;
    }
    const double rightLimit = visible.x() + visible.width() - size.width() - 8;
    if (rightLimit < x) {
        x = rightLimit;
    }
    int top = button.y() + button.height() + 6;
    if (top + size.height() > visible.y() + visible.height() && button.y() - 6 - size.height() >= visible.y()) {
        top = button.y() - 6 - size.height();
    }
    return {static_cast<int>(std::lround(x)), top};
}

void MenuBarPanel::show()
{
    const QSize size = measure();
    if (compositorPlaces && compositorPlaces()) {
        // a Wayland client cannot know or choose where its window goes: the compositor places it, floating it at
        // its fixed size
        m_panel->setFixedSize(windowSize(size));
        m_top = m_panel->glassGeometry().y();
        m_anchored = false;
        open();
        return;
    }
    const std::optional<QRect> button = anchor ? anchor() : std::nullopt;
    if (!button) {
        return;
    }
    const QScreen *screen = QGuiApplication::screenAt(button->center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect visible = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), size * 4);
    const QPoint at = origin(*button, size, visible);
    m_top = at.y();
    m_overIcon = at.y() < button->y();
    m_edge = m_overIcon ? at.y() + size.height() : at.y();
    // a fixed size: tiling window managers float the panel instead of tiling it
    const QMargins room = m_panel->shadowRoom();
    m_panel->setFixedSize(windowSize(size));
    m_anchored = true;
    m_panel->setGeometry(QRect(at, size).marginsAdded(room));
    open();
}

void MenuBarPanel::open()
{
    m_isShown = true;
    m_motion.show(m_panel, true, ViewEnv::of(m_panel).reduceMotion(), 0.96, m_panel->growAnchor());
    // the first control the Tab key reaches, as a screen reader expects on opening
    QWidget *first = m_panel;
    for (QWidget *next = m_panel->nextInFocusChain(); next != nullptr && next != m_panel;
         next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->isVisibleTo(m_panel) && next->isEnabled()) {
            first = next;
            break;
        }
    }
    first->setFocus(Qt::ActiveWindowFocusReason);
    watchDesktop(true);
}

void MenuBarPanel::close()
{
    if (!m_isShown) {
        return;
    }
    m_isShown = false;
    watchDesktop(false);
    m_motion.hide(m_panel, ViewEnv::of(m_panel).reduceMotion());
    if (onClose) {
        onClose();
    }
}

void MenuBarPanel::toggle()
{
    if (m_isShown) {
        close();
    } else if (m_resignedAt.isValid() && m_resignedAt.elapsed() < toggleGraceMs) {
        m_resignedAt.invalidate();
    } else {
        show();
    }
}

void MenuBarPanel::watchDesktop(bool watching)
{
    if (!watching) {
        m_desktopWatch.reset();
    } else if (m_desktopWatch == nullptr) {
        m_desktopWatch = std::make_unique<DesktopSwitchWatch>([self = QPointer<MenuBarPanel>(this)] {
            if (self != nullptr) {
                self->close();
            }
        });
    }
}

void MenuBarPanel::keepEdge()
{
    if (!m_isShown || !m_anchored) {
        return;
    }
    const QRect glass = m_panel->glassGeometry();
    const int y = m_overIcon ? m_edge - glass.height() : m_edge;
    if (glass.y() != y) {
        m_panel->move(m_panel->x(), m_panel->y() + y - glass.y());
    }
}

QSize MenuBarPanel::windowSize(const QSize &size) const
{
    const QMargins room = m_panel->shadowRoom();
    return size.grownBy(room);
}

} // namespace gantrix
