// Small drawing steps shared by the kit's controls: focus rings, wells and their animations.
#include "GantrixUI/glass/ControlPaint.h"

#include <QPainter>
#include <QWidget>

#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"

namespace gantrix::ControlPaint
{

void prepare(QPainter &painter, const QWidget &control)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(control.isEnabled() ? 1.0 : 0.4);
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

void focusRing(QPainter &painter, const QRectF &rect, double radius, const QColor &accentTop)
{
    // drawn outside the shape so it never covers the control's own border
    const QRectF ring = rect.adjusted(-2, -2, 2, 2);
    const double r = std::min(radius + 2, std::min(ring.width(), ring.height()) / 2);
    Look::strokeInside(painter, ring, r, 2, withOpacity(accentTop, 0.85));
}

void glassCapsule(QPainter &painter, const QRectF &rect, ColorScheme scheme)
{
    painter.fillPath(Look::capsule(rect), Surface::subtle().resolve(scheme));
    Look::strokeInside(painter, rect, std::min(rect.width(), rect.height()) / 2, 1, Surface::raised().resolve(scheme));
}

void animate(QWidget *owner, QPointer<MotionAnimation> &slot, const Anim &anim, std::function<void(double)> step)
{
    if (slot) {
        slot->stop();
        slot->deleteLater();
    }
    auto *animation = new MotionAnimation(anim, owner);
    slot = animation;
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [animation, step = std::move(step)] {
        step(animation->currentValue().toDouble());
    });
    QObject::connect(animation, &QAbstractAnimation::finished, animation, &QObject::deleteLater);
    animation->run();
    if (ViewEnv::of(owner).offscreen) {
        animation->setCurrentTime(animation->duration());
    }
}

} // namespace gantrix::ControlPaint
