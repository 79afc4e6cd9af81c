// GlassProgress: a capsule progress bar filled with the accent gradient.
#include "GantrixUI/glass/GlassProgress.h"

#include <cmath>

#include <QPainter>

#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/ControlPaint.h"
#include "GantrixUI/motion/Motion.h"

namespace gantrix
{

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
}

GlassProgress::~GlassProgress() = default;

double GlassProgress::fraction(double value)
{
    if (!(value > 0)) {
        return 0;
    }
    return std::min(value, 1.0);
}

double GlassProgress::fillWidth(double width, double height, double fraction)
{
    return std::max(height, width * fraction);
}

void GlassProgress::setValue(double value)
{
    const double from = m_shown;
    m_value = value;
    const double to = fraction(value);
    const std::optional<Anim> anim = Motion::slowSpring(ReduceMotion::of(this));
    if (m_spring) {
        m_spring->stop();
        m_spring->deleteLater();
    }
    if (!anim || from == to) {
        m_shown = to;
    } else {
        ControlPaint::animate(this, m_spring, *anim, [this, from, to](double t) {
            m_shown = from + (to - from) * t;
            update();
        });
    }
    update();
    AccessibleControl::changed(this, AccessibleControl::Change::value);
}

double GlassProgress::shownFillWidth() const
{
    return fillWidth(width(), m_height, std::clamp(m_shown, 0.0, 1.0));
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

void GlassProgress::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    const ColorScheme scheme = env.colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - m_height) / 2, width(), m_height);
    ControlPaint::glassCapsule(painter, track, scheme);
    const QRectF fill(track.left(), track.top(), std::min(track.width(), shownFillWidth()), m_height);
    Look::paintShadow(painter, fill, m_height / 2, colorShadow(env.accent.top.resolve(scheme), 0.45, 4, 0));
    Look::fillAccent(painter, Look::capsule(fill), env.accent, scheme);
}

} // namespace gantrix
