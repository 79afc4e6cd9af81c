// MotionHook and the drawing of a moving subtree: each widget alone, on one shared painter or a picture of its own.
#include "GantrixUI/motion/MotionHook.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/motion/MotionState.h"

namespace gantrix
{

namespace
{

void paintMoving(QPainter &painter, QWidget *widget, MotionHook::Picture *kept = nullptr);

// The children Qt would draw: shown ones that are no windows of their own.
bool drawnChild(const QWidget *child)
{
    return child != nullptr && !child->isWindow() && !child->isHidden() && child->internalWinId() == 0;
}

bool hasDrawnChildren(const QWidget *widget)
{
    for (const QObject *object : widget->children()) {
        if (drawnChild(qobject_cast<const QWidget *>(object))) {
            return true;
        }
    }
    return false;
}

// The widget's own painting, then its children in stacking order, each as its state says. Each widget is drawn
// alone on the painter given (Qt shares it with the widget), so no second painter ever opens on one device.
void paintTree(QPainter &painter, QWidget *widget)
{
    widget->render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
    const QRect bounds = widget->rect();
    for (QObject *object : widget->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!drawnChild(child)) {
            continue;
        }
        painter.save();
        painter.translate(child->pos());
        // a child never reaches past its parent
        painter.setClipRect(bounds.translated(-child->pos()), Qt::IntersectClip);
        paintMoving(painter, child);
        painter.restore();
    }
}

// The subtree's picture at the painter's pixel ratio: `kept`'s when it may be reused and still fits, else drawn anew
// (and kept).
QPixmap subtreePicture(QWidget *widget, const MotionState &state, double ratio, MotionHook::Picture *kept)
{
    const QSize pixels = widget->size() * ratio;
    // a lone widget may change its own drawing with its motion (a pressed button's fill), and costs little to draw
    if (kept != nullptr && kept->reusable && hasDrawnChildren(widget) && !kept->pixmap.isNull()
        && kept->pixmap.size() == pixels && kept->pixmap.devicePixelRatio() == ratio && kept->mask == state.mask) {
        return kept->pixmap;
    }
    QPixmap picture(pixels);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter own(&picture);
    paintTree(own, widget);
    if (state.mask.style() != Qt::NoBrush) {
        own.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        own.fillRect(QRectF(widget->rect()), state.mask);
    }
    own.end();
    if (kept != nullptr) {
        kept->pixmap = picture;
        kept->mask = state.mask;
    }
    return picture;
}

void paintMoving(QPainter &painter, QWidget *widget, MotionHook::Picture *kept)
{
    const MotionState *state = MotionState::find(widget);
    if (state == nullptr || state->plain()) {
        paintTree(painter, widget);
        return;
    }
    const QRectF rect(widget->rect());
    const double base = painter.opacity() * state->drawnOpacity();
    const double restyled = state->restyled();
    const double opacity = state->drawnOpacity() * restyled;
    painter.save();
    if (state->background.style() != Qt::NoBrush) {
        painter.fillRect(rect, state->background);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform transform = state->transform(rect);
    painter.setTransform(transform, true);
    painter.setOpacity(painter.opacity() * opacity);
    if (restyled < 1) {
        painter.setOpacity(base * (1 - restyled));
        painter.drawPixmap(QPointF(), state->before);
        painter.setOpacity(base * restyled);
    }
    if (state->shadow.opacity > 0) {
        Look::paintShadow(painter, rect, state->cornerRadius, state->shadow);
    }
    if (opacity < 1 || state->mask.style() != Qt::NoBrush || (!transform.isIdentity() && hasDrawnChildren(widget))) {
        // faded, masked or moved as one: a picture of its own, its painter ended before the picture is drawn
        const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
        painter.drawPixmap(QPointF(), subtreePicture(widget, *state, ratio, kept));
    } else {
        // a lone widget is drawn sharp at its size through the transform
        paintTree(painter, widget);
    }
    if (state->brighten > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QColor white(Qt::white);
        white.setAlphaF(static_cast<float>(state->brighten));
        painter.fillPath(Look::continuousRoundedRect(rect, state->cornerRadius), white);
    }
    painter.restore();
}

} // namespace

// How long after a frame drawn from the kept picture the subtree is drawn afresh, when no other frame came.
constexpr int settleMs = 100;

MotionHook::MotionHook(QWidget *widget)
    : QGraphicsEffect(widget)
    , m_widget(widget)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        if (m_widget != nullptr) {
            m_widget->update();
        }
    });
}

MotionHook::~MotionHook() = default;

QRectF MotionHook::boundingRectFor(const QRectF &rect) const
{
    const MotionState *state = MotionState::find(m_widget);
    return state != nullptr ? state->reach(rect) : rect;
}

void MotionHook::draw(QPainter *painter)
{
    if (m_widget == nullptr) {
        return;
    }
    // only a frame of the widget's own motion may reuse the picture: any other repaint may come from a child
    m_picture.reusable = m_moved;
    m_moved = false;
    const QPixmap before = m_picture.pixmap;
    paintMoving(*painter, m_widget, &m_picture);
    if (m_picture.reusable && !before.isNull() && m_picture.pixmap.cacheKey() == before.cacheKey()) {
        m_settle.start();
    }
}

void MotionState::paint(QPainter &painter, QWidget *widget)
{
    paintMoving(painter, widget);
}

} // namespace gantrix
