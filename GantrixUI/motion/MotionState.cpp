// MotionState: the kit's record of a widget's motion, and where its one drawing hook sits.
#include "GantrixUI/motion/MotionState.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QWidget>

#include "GantrixUI/motion/MotionHook.h"

namespace gantrix
{

namespace
{

const QString stateName = QStringLiteral("gantrix.motion.state");

bool moving(const QWidget *widget)
{
    const MotionState *state = MotionState::find(widget);
    return state != nullptr && !state->plain();
}

// True when a widget above `widget` in its window moves: that one's hook draws `widget` too.
bool ancestorMoves(const QWidget *widget)
{
    for (const QWidget *w = widget; !w->isWindow() && w->parentWidget() != nullptr;) {
        w = w->parentWidget();
        if (moving(w)) {
            return true;
        }
    }
    return false;
}

} // namespace

MotionState::MotionState(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    setObjectName(stateName);
    widget->installEventFilter(this);
}

MotionState::~MotionState() = default;

MotionState &MotionState::of(QWidget *widget)
{
    if (MotionState *found = find(widget)) {
        return *found;
    }
    return *new MotionState(widget);
}

MotionState *MotionState::find(const QWidget *widget)
{
    return widget ? widget->findChild<MotionState *>(stateName, Qt::FindDirectChildrenOnly) : nullptr;
}

QTransform MotionState::transform(const QRectF &rect) const
{
    const double scale = hoverScale * bumpScale * growScale * pressScale;
    const QPointF centre = rect.center();
    QTransform about;
    about.translate(centre.x(), centre.y() + offsetY);
    about.scale(scale, scale);
    about.translate(-centre.x(), -centre.y());
    return about * growth * layer;
}

double MotionState::restyled() const
{
    return before.isNull() ? 1.0 : std::clamp(change, 0.0, 1.0);
}

bool MotionState::plain() const
{
    return drawnOpacity() >= 1 && transform(QRectF(m_widget->rect())).isIdentity() && shadow.opacity <= 0
        && brighten <= 0 && mask.style() == Qt::NoBrush && restyled() >= 1;
}

QRectF MotionState::reach(const QRectF &rect) const
{
    // the transforms are in the widget's own coordinates: `rect` may lie in its parent's
    const QPointF at = rect.topLeft();
    const QRectF own(QPointF(), rect.size());
    const QRectF drawn = transform(own).mapRect(own).united(own);
    const double margin = shadow.opacity > 0 ? shadow.radius * 1.5 + std::abs(shadow.y) : 0;
    return drawn.adjusted(-margin, -margin, margin, margin).translated(at);
}

bool MotionState::drawsSubtree() const
{
    return dynamic_cast<MotionHook *>(m_widget->graphicsEffect()) != nullptr;
}

void MotionState::changed()
{
    const bool isPlain = plain();
    if (isPlain != m_wasPlain || drawsSubtree() == (isPlain || ancestorMoves(m_widget))) {
        m_wasPlain = isPlain;
        place(m_widget);
    }
    // the widget that draws this one repaints, over all it may reach
    QWidget *drawer = m_widget;
    for (QWidget *w = m_widget; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (moving(w)) {
            drawer = w;
        }
    }
    if (auto *hookOn = dynamic_cast<MotionHook *>(drawer->graphicsEffect())) {
        hookOn->reached();
        // the drawer's own motion leaves its subtree's picture as it is; a descendant's changes it
        if (drawer == m_widget) {
            hookOn->moved();
        } else {
            hookOn->contentChanged();
        }
    }
    drawer->update();
    if (drawer == m_widget && isPlain && !m_widget->isWindow() && m_widget->parentWidget() != nullptr) {
        // what it reached past its rectangle while it moved
        m_widget->parentWidget()->update(m_widget->geometry().adjusted(-24, -24, 24, 24));
    }
}

void MotionState::place(QWidget *widget)
{
    const bool above = ancestorMoves(widget);
    hook(widget, !above && moving(widget));
    // the states below: a moving one draws itself only while nothing above it moves
    const QList<MotionState *> below = widget->findChildren<MotionState *>(stateName);
    for (MotionState *state : below) {
        QWidget *w = state->m_widget;
        if (w != widget) {
            hook(w, moving(w) && !ancestorMoves(w));
        }
    }
}

void MotionState::hook(QWidget *widget, bool on)
{
    const bool has = dynamic_cast<MotionHook *>(widget->graphicsEffect()) != nullptr;
    if (on && !has) {
        widget->setGraphicsEffect(new MotionHook(widget));
    } else if (!on && has) {
        // at rest (or drawn by a moving ancestor) it is drawn straight again
        widget->setGraphicsEffect(nullptr);
    }
}

bool MotionState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && event->type() == QEvent::ParentChange) {
        // under a new ancestor, which may move or not
        place(m_widget);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace gantrix
