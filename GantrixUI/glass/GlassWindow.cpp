// GlassWindow's lifetime and content, EscapeWindow's closing and dragging, and panel sizes.
#include "GantrixUI/glass/GlassWindow.h"

#include <cmath>
#include <utility>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayoutItem>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "GantrixKit/Copy.h"
#include "GantrixKit/TestHost.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/SurfaceHide.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "Platform/WindowSystem.h"

namespace gantrix
{

namespace
{

/// The height the content asks for at `width`, within its own minimum and maximum.
double contentHeight(QWidget *content, int width)
{
    const QWidgetItem item(content);
    return item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
}

/// Reports the content's height for the window's width whenever the content lays itself out again.
class HeightReporter final : public QObject
{
public:
    HeightReporter(QWidget *content, QWidget *holder, GlassWindow *owner)
        : QObject(content)
        , m_content(content)
        , m_holder(holder)
        , m_owner(owner)
    {
        // a changed size hint asks the holder to lay out again
        content->installEventFilter(this);
        holder->installEventFilter(this);
    }

    void report()
    {
        if (m_owner == nullptr || m_owner->window() == nullptr) {
            return;
        }
        const double height = contentHeight(m_content, m_owner->window()->width());
        if (height != m_last) {
            m_last = height;
            m_owner->fitHeight(height);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((watched == m_content || watched == m_holder) && event->type() == QEvent::LayoutRequest) {
            report();
        }
        return false;
    }

private:
    QWidget *m_content;
    QWidget *m_holder;
    QPointer<GlassWindow> m_owner;
    double m_last = -1;
};

} // namespace

EscapeWindow::EscapeWindow(bool decorated, QWidget *parent)
    : QWidget(parent, decorated ? Qt::Window : Qt::Window | Qt::FramelessWindowHint)
    , m_decorated(decorated)
{
    // described as a frame from the first look of assistive technology
    AccessibleControl::install();
    // told from now on: a quit's closes are answered at once
    SurfaceHide::quitting();
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (!decorated) {
        GlassSurface::prepare(this);
        m_closeButton = new QToolButton(this);
        m_closeButton->setAutoRaise(true);
        m_closeButton->setFocusPolicy(Qt::TabFocus);
        m_closeButton->setFixedSize(24, 24);
        m_closeButton->setToolTip(QString::fromStdString(Copy::Menus::close()));
        m_closeButton->setAccessibleName(QString::fromStdString(Copy::Menus::close()));
        m_closeButton->move(12, 12);
        connect(m_closeButton, &QToolButton::clicked, this, &EscapeWindow::performClose);
    }
}

bool EscapeWindow::isPlainEscape(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers blocking =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier;
    return key == Qt::Key_Escape && (modifiers & blocking) == 0;
}

void EscapeWindow::performClose()
{
    if (gate != nullptr && !gate->windowShouldClose()) {
        return;
    }
    closeWithoutAsking();
}

void EscapeWindow::closeWithoutAsking()
{
    m_forced = true;
    QWidget::close();
    m_forced = false;
}

void EscapeWindow::keyPressEvent(QKeyEvent *event)
{
    if (closesOnEscape && isPlainEscape(event->key(), event->modifiers())) {
        event->accept();
        performClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EscapeWindow::closeEvent(QCloseEvent *event)
{
    // The desktop's close (its button, its close key) comes from the window system, maybe while the toolkit waits
    // inside a paint for the compositor to free a buffer: closing there would take the window's surface from under
    // that paint. Under Wayland that close even arrives as the toolkit's own. Either is answered as a user's close
    // once the event loop is back.
    if (SurfaceHide::waiting(this)) {
        // closed already; only its surface is still to go, unless the application quits now
        if (SurfaceHide::quitting()) {
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    if (!m_forced && (event->spontaneous() || m_painting)) {
        event->ignore();
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !SurfaceHide::waiting(this)) {
                performClose();
            }
        });
        return;
    }
    // a close of the toolkit's own arrives here unasked; ours have asked already
    if (!m_forced && gate != nullptr && !gate->windowShouldClose()) {
        event->ignore();
        return;
    }
    closeDialogs();
    Q_EMIT willClose();
    if (platform::WindowSystem::wayland() && !SurfaceHide::quitting()) {
        // Under Wayland an accepted close would hide the window and destroy its surface at once, while a frame of
        // it may be answered on the toolkit's own thread: the window is hidden once its frames are done, and kept.
        // A quit's first ask is refused so too: the quit is asked again once the windows are gone.
        event->ignore();
        SurfaceHide::whenFramesDone(this);
        return;
    }
    event->accept();
}

void EscapeWindow::closeDialogs()
{
    // A closing window takes its dialogs along, cancelled, before its content goes: under Wayland the compositor's
    // close reaches a window its dialog blocks, and a dialog left behind would answer into content that went. A file
    // chooser goes by itself, unanswered, once its window hides.
    for (QDialog *dialog : findChildren<QDialog *>()) {
        if (dialog->isWindow() && dialog->isVisible() && qobject_cast<QFileDialog *>(dialog) == nullptr) {
            dialog->reject();
        }
    }
}

void EscapeWindow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Backdrop backdrop = Backdrop::of(this);
    if (m_decorated) {
        backdrop.paint(painter, QRectF(rect()));
        return;
    }
    // a new icon repaints the button, and with it this window: only a changed look or scale sets one
    const std::pair<ColorScheme, double> look{backdrop.scheme, devicePixelRatioF()};
    if (m_closeButton != nullptr && m_closeIconFor != look) {
        m_closeIconFor = look;
        m_closeButton->setIcon(
            QIcon(Symbol::pixmap("xmark", 12, Ink::secondary().resolve(backdrop.scheme), look.second)));
    }
    const QRectF shape(rect());
    // a small repaint well inside (a marching strip's, many times a second) meets neither the rounded corners nor
    // the border: the window's whole outline is not traced for it
    const double edge = 2 * cornerRadius;
    if (shape.adjusted(edge, edge, -edge, -edge).contains(QRectF(event->region().boundingRect()))) {
        backdrop.paint(painter, shape);
        return;
    }
    painter.setClipPath(Look::continuousRoundedRect(shape, cornerRadius));
    backdrop.paint(painter, shape);
    painter.setClipping(false);
    Look::strokeInside(painter, shape, cornerRadius, 1, Surface::cardStroke().resolve(backdrop.scheme));
}

void EscapeWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_decorated) {
        GlassSurface::applyShape(this, cornerRadius);
    }
}

void EscapeWindow::mousePressEvent(QMouseEvent *event)
{
    // every window moves by dragging its background, with the desktop's title bar or without
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void EscapeWindow::keepCloseButtonUnfocused()
{
    if (m_closeButton == nullptr || (focusWidget() != nullptr && focusWidget() != m_closeButton)) {
        return;
    }
    // the first control of the content in the keys' order, as a window with a title bar would focus it; the window
    // itself when it has none, so a Return or Space meant for the content never presses close
    for (QWidget *next = m_closeButton->nextInFocusChain(); next != m_closeButton; next = next->nextInFocusChain()) {
        if (next != this && isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
            && next->isEnabled() && next->isVisibleTo(this)) {
            next->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
    setFocus(Qt::ActiveWindowFocusReason);
}

bool EscapeWindow::event(QEvent *event)
{
    // the close button is reached by Tab, never focused as the window opens
    if (event->type() == QEvent::Show) {
        keepCloseButtonUnfocused();
        // the surface's own paints (an expose, a frame) go through this window too
        if (QWindow *surface = windowHandle(); surface != nullptr && surface != m_watchedSurface) {
            m_watchedSurface = surface;
            surface->installEventFilter(this);
        }
    }
    if (event->type() == QEvent::UpdateRequest && !m_painting) {
        const QScopedValueRollback painting(m_painting, true);
        return QWidget::event(event);
    }
    // the close button stays above the content added after it
    if (event->type() == QEvent::ChildAdded && m_closeButton != nullptr
        && static_cast<QChildEvent *>(event)->child() != m_closeButton) {
        m_closeButton->raise();
    }
    // a plain Escape belongs to the window before any shortcut when it closes on Escape
    if (event->type() == QEvent::ShortcutOverride && closesOnEscape) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (isPlainEscape(key->key(), key->modifiers())) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

bool EscapeWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedSurface && !m_painting
        && (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest)) {
        return paintThrough(watched, event);
    }
    return QWidget::eventFilter(watched, event);
}

bool EscapeWindow::paintThrough(QObject *receiver, QEvent *event)
{
    const QScopedValueRollback painting(m_painting, true);
    // delivered again, to every filter and past this one now that the flag is up
    QCoreApplication::sendEvent(receiver, event);
    return true;
}

GlassWindow::GlassWindow(bool resizable, bool closesOnEscape, bool decorated, QObject *parent)
    : QObject(parent)
    , m_resizable(resizable)
    , m_closesOnEscape(closesOnEscape)
    , m_decorated(decorated)
{
}

GlassWindow::~GlassWindow()
{
    delete m_window;
}

void GlassWindow::show(const QString &title,
    std::function<void()> onClose,
    std::function<bool()> shouldClose,
    const Builder &content,
    double width,
    double height)
{
    if (onClose) {
        m_onClose = std::move(onClose);
    }
    if (shouldClose) {
        m_gate.ask = std::move(shouldClose);
    }
    if (m_window == nullptr) {
        // where nothing would draw a title bar, the window draws its own close button and moves by its background
        m_window = new EscapeWindow(m_decorated && platform::WindowSystem::titleBars());
        m_window->closesOnEscape = m_closesOnEscape;
        m_window->gate = &m_gate;
        const QSize size(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
        if (m_resizable) {
            m_window->resize(size);
        } else {
            // a fixed size, kept as the window follows its content: tiling window managers float the window
            m_window->setFixedSize(size);
        }
        auto *layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (!m_resizable) {
            layout->setSizeConstraint(QLayout::SetNoConstraint);
        }
        // centred on the screen under the pointer, a little above its middle; a Wayland compositor places windows
        // itself and does not tell where the pointer is. Shown again after a close, the window keeps its frame.
        if (const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
            screen != nullptr && !platform::WindowSystem::wayland()) {
            m_window->move(centredFrame(m_window->geometry(), screen->availableGeometry()).topLeft());
        }
        connect(m_window, &EscapeWindow::willClose, this, &GlassWindow::closed);
    }
    if (m_hosted) {
        m_window->setWindowTitle(title);
    } else {
        m_hosted = true;
        QWidget *built = content(m_window);
        // the focus the content chose for itself is lost as it moves into the window: it is given back there
        const QPointer<QWidget> first = built != nullptr ? built->focusWidget() : nullptr;
        auto *view = new QWidget(m_window);
        view->setObjectName(QStringLiteral("glassContent"));
        auto *inner = new QVBoxLayout(view);
        inner->setContentsMargins(0, 0, 0, 0);
        if (built != nullptr) {
            inner->addWidget(built);
            if (!m_resizable) {
                new HeightReporter(built, view, this);
            }
        }
        m_window->layout()->addWidget(view);
        if (first != nullptr) {
            first->setFocus(Qt::OtherFocusReason);
        }
        m_window->setWindowTitle(title);
        if (built != nullptr && !m_resizable) {
            fitHeight(contentHeight(built, m_window->width()));
        }
    }
    // a minimised window is asked for again: it comes back as it was (maximised stays maximised)
    if (m_window->isMinimized()) {
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    // shown again before a close had hidden it: it stays
    SurfaceHide::cancel(m_window);
    m_window->show();
    if (!TestHost::active) {
        m_window->raise();
        m_window->activateWindow();
    }
}

void GlassWindow::close()
{
    if (isVisible()) {
        m_window->closeWithoutAsking();
    }
}

bool GlassWindow::isVisible() const
{
    return m_window != nullptr && m_window->isVisible() && !SurfaceHide::waiting(m_window);
}

void GlassWindow::closed()
{
    // the window stays for the next show; its content goes, and with it the images drawn for it. The content may be
    // what asked for the close (a button's click): it is deleted once that is over.
    if (m_window != nullptr) {
        if (QWidget *view =
                m_window->findChild<QWidget *>(QStringLiteral("glassContent"), Qt::FindDirectChildrenOnly)) {
            m_window->layout()->removeWidget(view);
            view->hide();
            view->setObjectName(QString());
            QObject::connect(view, &QObject::destroyed, &Look::releaseCachedImages);
            // a sheet of the content closing with the window goes first
            SurfaceHide::deleteWhenDone(view);
        }
    }
    m_hosted = false;
    const std::function<void()> action = std::exchange(m_onClose, {});
    if (action) {
        action();
    }
}

QRect GlassWindow::centredFrame(const QRect &frame, const QRect &available)
{
    // across: the middle; down: a third of the room left over above the window, two thirds below it
    const int x = available.x() + (available.width() - frame.width()) / 2;
    const int room = available.height() - frame.height();
    const int y = available.y() + std::max(0, room / 3);
    return QRect(x, y, frame.width(), frame.height());
}

std::optional<QRect> GlassWindow::fittedFrame(const QRect &frame, double contentHeight, std::optional<QRect> available)
{
    if (contentHeight <= 0) {
        return std::nullopt;
    }
    double target = std::ceil(contentHeight);
    if (available) {
        target = std::min(target, static_cast<double>(available->height()));
    }
    if (std::abs(frame.height() - target) <= 0.5) {
        return std::nullopt;
    }
    // top-down: the top edge stays; then the bottom is kept on the available area, and its top wins
    double y = frame.y();
    if (available) {
        y = std::min(y, available->y() + available->height() - target);
        y = std::max(y, static_cast<double>(available->y()));
    }
    return QRect(frame.x(), static_cast<int>(std::lround(y)), frame.width(), static_cast<int>(target));
}

void GlassWindow::fitHeight(double contentHeight)
{
    if (m_resizable || m_window == nullptr) {
        return;
    }
    const QScreen *screen = m_window->screen() != nullptr ? m_window->screen() : QGuiApplication::primaryScreen();
    std::optional<QRect> available;
    if (screen != nullptr) {
        available = screen->availableGeometry();
    }
    if (const std::optional<QRect> frame = fittedFrame(m_window->geometry(), contentHeight, available)) {
        m_window->setFixedSize(frame->size());
        if (!platform::WindowSystem::wayland()) {
            m_window->setGeometry(*frame);
        }
    }
}

namespace HostedPanel
{

QSize fittingSize(QSizeF measured)
{
    const int width = static_cast<int>(std::ceil(measured.width()));
    const int height = static_cast<int>(std::ceil(measured.height()));
    return {width <= minimumWidth ? minimumWidth : width, height <= minimumHeight ? minimumHeight : height};
}

QSize fittingSize(QWidget *content)
{
    // brought up to date, never marked stale: a stale layout posts a layout request, and the tray panel measures
    // on every one, so it would measure (and draw) again on every turn of the event loop
    if (content->layout() != nullptr) {
        content->layout()->activate();
    }
    // the hint within the content's own minimum and maximum, as a layout would give it
    return fittingSize(QSizeF(QWidgetItem(content).sizeHint()));
}

} // namespace HostedPanel

namespace WindowPadding
{

namespace
{

class Padded final : public QWidget
{
public:
    Padded(QWidget *content, bool top, double inset)
        : m_top(top)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(margins(top, inset));
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_top) {
            QPainter painter(this);
            painter.fillRect(QRectF(0, 0, width(), 1), Surface::hairline().resolve(ViewEnv::of(this).colorScheme));
        }
    }

private:
    bool m_top;
};

} // namespace

QMargins margins(bool top, double inset)
{
    const int side = static_cast<int>(std::lround(std::max(inset, 18.0)));
    return {side, top ? 18 : 0, side, side};
}

QWidget *wrap(QWidget *content, bool top, double inset)
{
    return new Padded(content, top, inset);
}

} // namespace WindowPadding

} // namespace gantrix
