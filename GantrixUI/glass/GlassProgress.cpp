// GlassProgress: a capsule progress bar filled with the accent gradient.
#include "GantrixUI/glass/GlassProgress.h"

#include <cmath>
#include <vector>

#include <QPainter>

#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/CastShadow.h"
#include "GantrixUI/glass/ControlPaint.h"
#include "GantrixUI/motion/Motion.h"

namespace gantrix
{

namespace
{

/// The accent glow around the fill.
ShadowSpec fillGlow(const ViewEnv &env)
{
    // Resolved from the environment on each call, so a scheme or accent change gives the glow its
    // new colour.
    return colorShadow(env.accent.top.resolve(env.colorScheme), 0.45, 4, 0);
}

} // namespace

// `m_shown` starts at the value itself: a new bar shows its value without animating to it.
GlassProgress::GlassProgress(double value, QString title, double height, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_title(std::move(title))
    , m_height(height)
    , m_shown(fraction(value))
{
    AccessibleControl::adopt(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(height)));
    // the bar is exactly as tall as the track: the glow above and below it falls outside
    CastShadow::cast(this, CastShadow::reach(fillGlow(ViewEnv::of(this))), [this] {
        const ViewEnv env = ViewEnv::of(this);
        return std::vector<CastShadow::Shape>{{fillRect(), m_height / 2, fillGlow(env)}};
    });
}

GlassProgress::~GlassProgress() = default;

double GlassProgress::fraction(double value)
{
    // The negated test also sends NaN to 0. Examples: -0.2 gives 0, 0.4 stays 0.4, 1.5 gives 1.
    if (!(value > 0)) {
        return 0;
    }
    return std::min(value, 1.0);
}

double GlassProgress::fillWidth(double width, double height, double fraction)
{
    // Example: a bar 200 wide and 6 tall at 0.01 gives max(6, 2) = 6, so even 0 shows a round dot.
    return std::max(height, width * fraction);
}

void GlassProgress::setValue(double value)
{
    // Starting from the drawn fraction lets a new value that interrupts a running spring carry on
    // from where the fill is on screen.
    const double from = m_shown;
    m_value = value;
    const double to = fraction(value);
    const std::optional<Anim> anim = Motion::slowSpring(ReduceMotion::of(this));
    if (m_spring) {
        m_spring->stop();
        m_spring->deleteLater();
    }
    // No animation under reduce motion, and none when the fill would not move.
    if (!anim || from == to) {
        m_shown = to;
    } else {
        ControlPaint::animate(this, m_spring, *anim, [this, from, to](double t) {
            // If the spring's `t` passes 1, `m_shown` may leave 0...1; `shownFillWidth` clamps it
            // when drawing.
            m_shown = from + (to - from) * t;
            redraw();
        });
    }
    redraw();
    AccessibleControl::changed(this, AccessibleControl::Change::value);
}

double GlassProgress::shownFillWidth() const
{
    return fillWidth(width(), m_height, std::clamp(m_shown, 0.0, 1.0));
}

QRectF GlassProgress::fillRect() const
{
    // Clamped to the widget's width, since the circle minimum can be wider than a bar narrower
    // than its height.
    return {0, (height() - m_height) / 2, std::min(static_cast<double>(width()), shownFillWidth()), m_height};
}

QSize GlassProgress::sizeHint() const
{
    return QSize(200, static_cast<int>(std::ceil(m_height)));
}

bool GlassProgress::event(QEvent *event)
{
    if (event->type() == ViewEnv::changeType()) {
        update();
    }
    return QWidget::event(event);
}

void GlassProgress::redraw()
{
    update();
    // the glow past the bar's edges follows the fill
    CastShadow::changed(this);
}

void GlassProgress::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    const ColorScheme scheme = env.colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track runs the full width; the glow is painted under the accent fill.
    ControlPaint::glassCapsule(painter, QRectF(0, (height() - m_height) / 2, width(), m_height), scheme);
    const QRectF fill = fillRect();
    Look::paintShadow(painter, fill, m_height / 2, fillGlow(env));
    Look::fillAccent(painter, Look::capsule(fill), env.accent, scheme);
}

} // namespace gantrix
