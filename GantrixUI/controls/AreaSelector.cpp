// AreaSelector's per-screen windows and dragging, and SelectionView's dimming, outline and badges.
#include "GantrixUI/controls/AreaSelector.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "GantrixUI/controls/AreaSelectorX11.h"
#include "GantrixUI/foundation/Coordinates.h"
#include "GantrixUI/foundation/EvenDigits.h"
#include "GantrixUI/foundation/Look.h"
#include "Platform/KeyAdapter.h"

namespace gantrix
{

namespace
{

constexpr std::uint16_t escapeKey = 53;
constexpr int settleMs = 90; // the windows leave the screen before the caller looks at the area

ScreenArea::Rect toArea(const QRectF &rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

/// A rectangle from Qt's top-down global space into the bottom-up space of the primary screen.
ScreenArea::Rect bottomUp(const QRectF &rect, double primaryHeight)
{
    return toArea(Coordinates::flipped(rect, primaryHeight));
}

QRectF spanned(QPointF a, QPointF b)
{
    const ScreenArea::Rect r = ScreenArea::rect({a.x(), a.y()}, {b.x(), b.y()});
    return {r.x, r.y, r.width, r.height};
}

QRectF keptInside(QRectF frame, const QRectF &bounds)
{
    double x = std::max(frame.x(), bounds.left() + 8);
    x = std::min(x, bounds.right() - frame.width() - 8);
    double y = std::min(frame.y(), bounds.bottom() - frame.height() - 8);
    y = std::max(y, bounds.top() + 8);
    frame.moveTo(x, y);
    return frame;
}

QFont badgeFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont hintFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return font;
}

void paintPill(QPainter &painter, const QRectF &frame)
{
    const double radius = frame.height() / 2;
    painter.setPen(QPen(QColor(255, 255, 255, qRound(0.18 * 255)), 1));
    painter.setBrush(QColor::fromRgbF(0.08F, 0.08F, 0.08F, 0.82F));
    painter.drawRoundedRect(frame, radius, radius);
}

} // namespace

AreaSelector::AreaSelector(QObject *parent)
    : QObject(parent)
{
}

AreaSelector::~AreaSelector()
{
    if (m_done) {
        // no answer can come any more: tear everything down without calling back
        m_done = nullptr;
        finish(std::nullopt);
    }
}

bool AreaSelector::canSelect()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))
        || platform == QLatin1String("offscreen");
}

AreaSelector::Desktop &AreaSelector::desktop()
{
    static Desktop desktop{[] {
                               std::vector<QRect> screens;
                               if (QScreen *const primary = QGuiApplication::primaryScreen()) {
                                   screens.push_back(primary->geometry());
                               }
                               for (QScreen *const screen : QGuiApplication::screens()) {
                                   if (screen != QGuiApplication::primaryScreen()) {
                                       screens.push_back(screen->geometry());
                                   }
                               }
                               return screens;
                           },
        [] {
            return QCursor::pos();
        },
        &AreaSelectorX11::activeWindow,
        &AreaSelectorX11::activate};
    return desktop;
}

void AreaSelector::pick(const Look &look, Done done)
{
    if (m_done) {
        if (done) {
            done(std::nullopt);
        }
        return;
    }
    if (!canSelect()) {
        if (done) {
            done(std::nullopt);
        }
        return;
    }
    m_done = done ? std::move(done) : [](std::optional<ScreenArea::Rect>) {};
    m_previous = desktop().activeWindow ? desktop().activeWindow() : std::nullopt;
    const QPoint pointer = desktop().pointer();
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    SelectionView *key = nullptr;
    QPointer<AreaSelector> self = this;
    for (const QRect &screen : desktop().screens()) {
        auto *const view = new SelectionView;
        view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | (wayland ? Qt::WindowFlags() : Qt::X11BypassWindowManagerHint));
        view->setAttribute(Qt::WA_TranslucentBackground);
        view->setAttribute(Qt::WA_ShowWithoutActivating);
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setMouseTracking(true);
        view->setCursor(Qt::CrossCursor);
        view->look = look;
        view->showsHint = screen.contains(pointer);
        view->onDown = [self](QPointF p) {
            if (self) {
                self->dragStart(p);
            }
        };
        view->onDrag = [self](QPointF p) {
            if (self) {
                self->dragMove(p);
            }
        };
        view->onUp = [self](QPointF p) {
            if (self) {
                self->dragEnd(p);
            }
        };
        view->onCancel = [self] {
            if (self) {
                self->cancel();
            }
        };
        view->setGeometry(screen);
        m_views.push_back(view);
        if (key == nullptr && screen.contains(pointer)) {
            key = view;
        }
    }
    for (SelectionView *const view : m_views) {
        if (wayland) {
            // the compositor places full-screen windows on their output
            for (QScreen *const screen : QGuiApplication::screens()) {
                if (screen->geometry() == view->geometry()) {
                    view->setScreen(screen);
                }
            }
            view->showFullScreen();
        } else {
            view->show();
        }
        view->raise();
    }
    if (key != nullptr) {
        key->activateWindow();
        key->setFocus();
        key->grabKeyboard();
    }
    QApplication::setOverrideCursor(Qt::CrossCursor);
    qApp->installEventFilter(this);
    m_monitoring = true;
}

void AreaSelector::dragStart(QPointF point)
{
    m_start = point;
    for (SelectionView *const view : m_views) {
        view->showsHint = false;
    }
    dragMove(point);
}

void AreaSelector::dragMove(QPointF point)
{
    if (!m_start) {
        return;
    }
    const QRectF area = spanned(*m_start, point);
    for (SelectionView *const view : m_views) {
        view->selection = area.translated(-view->geometry().topLeft());
        view->update();
    }
}

void AreaSelector::dragEnd(QPointF point)
{
    if (!m_start) {
        finish(std::nullopt);
        return;
    }
    const QRectF area = spanned(*m_start, point);
    if (!ScreenArea::isSelection(toArea(area))) {
        finish(std::nullopt);
        return;
    }
    const std::vector<QRect> screens = desktop().screens();
    const double primaryHeight = screens.empty() ? 0 : screens.front().height() + screens.front().y();
    std::vector<ScreenArea::Rect> frames;
    for (const QRect &screen : screens) {
        frames.push_back(bottomUp(screen, primaryHeight));
    }
    finish(ScreenArea::clamp(bottomUp(area, primaryHeight), frames));
}

void AreaSelector::cancel()
{
    finish(std::nullopt);
}

bool AreaSelector::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_done) {
        const std::optional<platform::MacKey> key =
            platform::KeyAdapter::fromQKeyEvent(*static_cast<QKeyEvent *>(event));
        if (key && key->code == escapeKey) {
            finish(std::nullopt);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AreaSelector::finish(std::optional<ScreenArea::Rect> result)
{
    const bool answering = static_cast<bool>(m_done);
    if (!answering && m_views.empty()) {
        return;
    }
    Done done = std::move(m_done);
    m_done = nullptr;
    if (m_monitoring) {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        m_monitoring = false;
    }
    for (SelectionView *const view : m_views) {
        view->releaseKeyboard();
        view->onDown = nullptr;
        view->onDrag = nullptr;
        view->onUp = nullptr;
        view->onCancel = nullptr;
        view->hide();
        view->close();
    }
    m_views.clear();
    m_start.reset();
    if (!done) {
        return;
    }
    // the focus goes back to where it was before the caller hears the answer
    auto answer = [done = std::move(done), result, previous = m_previous] {
        if (previous && !isOwnWindow(*previous) && desktop().activate) {
            desktop().activate(*previous);
        }
        done(result);
    };
    QTimer::singleShot(result ? settleMs : 0, std::move(answer));
}

bool AreaSelector::isOwnWindow(quint64 window)
{
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(), [window](const QWindow *own) {
        return own->handle() != nullptr && quint64(own->winId()) == window;
    });
}

SelectionView::SelectionView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

QRectF SelectionView::badgeFrame(const QRectF &selection, QSizeF text, const QRectF &bounds)
{
    const QRectF frame(selection.right() - text.width() - 16,
        selection.bottom() + 8,
        text.width() + 16,
        text.height() + 8);
    return keptInside(frame, bounds);
}

QSizeF SelectionView::badgeText(const QString &label)
{
    const QFont font = badgeFont();
    return {EvenDigits::width(font, label), QFontMetricsF(font).height()};
}

QRectF SelectionView::hintFrame(QSizeF text, const QRectF &bounds)
{
    const QRectF frame(bounds.center().x() - text.width() / 2 - 16,
        bounds.center().y() - text.height() / 2 - 9,
        text.width() + 32,
        text.height() + 18);
    return keptInside(frame, bounds);
}

void SelectionView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        if (onCancel) {
            onCancel();
        }
        return;
    }
    // only the primary button starts a selection
    if (event->button() == Qt::LeftButton && onDown) {
        onDown(event->globalPosition());
    }
}

void SelectionView::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && onDrag) {
        onDrag(event->globalPosition());
    }
}

void SelectionView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onUp) {
        onUp(event->globalPosition());
    }
}

void SelectionView::keyPressEvent(QKeyEvent *event)
{
    const std::optional<platform::MacKey> key = platform::KeyAdapter::fromQKeyEvent(*event);
    if (key && key->code == escapeKey) {
        if (onCancel) {
            onCancel();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void SelectionView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath dimming;
    dimming.addRect(bounds);
    if (selection) {
        const QRectF hole = selection->intersected(bounds);
        if (!hole.isEmpty()) {
            dimming.addRect(hole);
            dimming.setFillRule(Qt::OddEvenFill);
        }
    }
    painter.fillPath(dimming, QColor(0, 0, 0, qRound(0.32 * 255)));
    if (selection && !selection->isEmpty()) {
        const QRectF outline = selection->adjusted(-0.5, -0.5, 0.5, 0.5);
        QColor glow = look.accent;
        glow.setAlphaF(0.55F);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(glow, 3));
        painter.drawRect(outline);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(outline);
        const QString label = QString::fromStdString(ScreenArea::label(toArea(*selection)));
        const QRectF badge = badgeFrame(*selection, badgeText(label), bounds);
        paintPill(painter, badge);
        painter.setFont(badgeFont());
        painter.setPen(Qt::white);
        EvenDigits::draw(painter, badge.adjusted(8, 4, -8, -4), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
    if (showsHint && !look.hint.empty()) {
        const QString hint = QString::fromStdString(look.hint);
        const QFontMetricsF metrics(hintFont());
        const QRectF pill = hintFrame({metrics.horizontalAdvance(hint), metrics.height()}, bounds);
        paintPill(painter, pill);
        painter.setFont(hintFont());
        painter.setPen(Qt::white);
        painter.drawText(pill.adjusted(16, 9, -16, -9), Qt::AlignLeft | Qt::AlignVCenter, hint);
    }
}

} // namespace gantrix
