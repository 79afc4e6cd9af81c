// Small drawing steps shared by the kit's controls: focus rings, wells and their animations.
#include "GantrixUI/glass/ControlPaint.h"

#include <algorithm>
#include <vector>

#include <QPainter>
#include <QWidget>

#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/CastShadow.h"

namespace gantrix::ControlPaint
{

void prepare(QPainter &painter, const QWidget &control)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(control.isEnabled() ? 1.0 : 0.4);
}

QColor withOpacity(QColor color, double opacity)
{
    // Only the alpha changes, so a colour at alpha 0.8 with opacity 0.85 comes back at 0.68 with
    // its hue kept.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

namespace
{

// Shared by `focusRing` and the cast part in `castFocusRing`, so the half the control draws and
// the half its ancestor draws match.
constexpr double ringOpacity = 0.85;

QRectF ringRect(const QRectF &rect)
{
    return rect.adjusted(-focusRingReach, -focusRingReach, focusRingReach, focusRingReach);
}

double ringRadius(const QRectF &ring, double radius)
{
    // The radius grows with the reach so the ring stays concentric, but is capped at half the
    // ring's shorter side: radius 15 on a 100×30 rect gives a 104×34 ring and min(17, 17) = 17,
    // still a capsule.
    return std::min(radius + focusRingReach, std::min(ring.width(), ring.height()) / 2);
}

} // namespace

void focusRing(QPainter &painter, const QRectF &rect, double radius, const QColor &accentTop)
{
    // drawn outside the shape so it never covers the control's own border
    const QRectF ring = ringRect(rect);
    // A stroke as wide as the reach, inside the grown rectangle, fills exactly the band between
    // `rect` and `ring`.
    Look::strokeInside(painter, ring, ringRadius(ring, radius), focusRingReach, withOpacity(accentTop, ringOpacity));
}

void castFocusRing(QWidget *control, std::function<std::pair<QRectF, double>()> shape)
{
    const QMarginsF reach(focusRingReach, focusRingReach, focusRingReach, focusRingReach);
    CastShadow::cast(control, reach, [control, shape = std::move(shape)] {
        // Without focus the list is empty, so the ancestor draws nothing for this control.
        if (!control->hasFocus()) {
            return std::vector<CastShadow::Shape>();
        }
        // a crisp band as wide as the ring, which past the control's edges is the ring
        const auto [rect, radius] = shape();
        const QRectF ring = ringRect(rect);
        // Accent and scheme are read at each drawing, so a scheme change is followed without a
        // call to `changed`.
        const ViewEnv env = ViewEnv::of(control);
        return std::vector<CastShadow::Shape>{
            {ring, ringRadius(ring, radius), colorShadow(env.accent.top.resolve(env.colorScheme), ringOpacity, 0, 0)}};
    });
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
    // A finished animation deletes itself, and the `QPointer` slot then reads null.
    QObject::connect(animation, &QAbstractAnimation::finished, animation, &QObject::deleteLater);
    animation->run();
    // Jumping to the duration sends a last value, so `step` still receives the end state.
    if (ViewEnv::of(owner).offscreen) {
        animation->setCurrentTime(animation->duration());
    }
}

} // namespace gantrix::ControlPaint
