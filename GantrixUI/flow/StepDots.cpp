// StepDots: the row of dots marking the current step, springing when it changes.
#include "GantrixUI/flow/StepDots.h"

#include <QPainter>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/ControlPaint.h"
#include "GantrixUI/motion/Motion.h"

namespace gantrix
{

namespace
{

// Resting sizes in pixels: every dot is 7 high and 7 wide, the current one stretches to 22, and
// neighbours sit 6 apart.
constexpr double dot = 7;
constexpr double wide = 22;
constexpr double spacing = 6;
const MotionSpec::Spring dotSpring{0.4, 0.8};

} // namespace

// The count is clamped to zero or more but the current step is not: a step outside 0..count-1
// leaves every dot narrow and none accent.
StepDots::StepDots(int count, int current, QWidget *parent)
    : QWidget(parent)
    , m_count(std::max(0, count))
    , m_current(current)
    , m_previous(current)
{
    AccessibleControl::adopt(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
}

StepDots::~StepDots() = default;

// Example: count 3, current 1 gives 7, 22, 7.
std::vector<double> StepDots::widths(int count, int current)
{
    std::vector<double> result;
    for (int i = 0; i < count; ++i) {
        result.push_back(i == current ? wide : dot);
    }
    return result;
}

// Example: count 4, current 2 gives done, done, accent, ahead.
std::vector<StepDots::Fill> StepDots::fills(int count, int current)
{
    std::vector<Fill> result;
    for (int i = 0; i < count; ++i) {
        result.push_back(i == current ? Fill::accent : i < current ? Fill::done : Fill::ahead);
    }
    return result;
}

void StepDots::setCurrent(int current)
{
    if (current == m_current) {
        return;
    }
    // The step being left is kept so the paint can blend from its widths and fills.
    m_previous = m_current;
    m_current = current;
    // A running spring is stopped so that only one animation writes the progress.
    if (m_spring) {
        m_spring->stop();
        m_spring->deleteLater();
    }
    // A progress of 1 means the dots rest at the new step.
    m_progress = 1;
    // under reduce motion the dots change at once
    if (!ReduceMotion::of(this)) {
        m_progress = 0;
        ControlPaint::animate(this, m_spring, Motion::animation(dotSpring), [this](double t) {
            m_progress = t;
            update();
        });
    }
    // The size hint depends on the current step, so the layout is asked to measure again.
    updateGeometry();
    update();
    AccessibleControl::changed(this, Change::name);
}

QString StepDots::accessName() const
{
    // The copy counts from one: step 0 of 5 is passed as 1 and 5.
    return QString::fromStdString(Copy::stepOf(m_current + 1, m_count));
}

QSize StepDots::sizeHint() const
{
    // as wide as the dots at rest: the wide one only while a step is current
    double width = 0;
    for (const double w : widths(m_count, m_current)) {
        width += w;
    }
    // Example: count 3, current 1 gives 7 + 22 + 7 + 6 × 2 = 48 wide and 7 high.
    width += spacing * std::max(0, m_count - 1);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(dot));
}

bool StepDots::event(QEvent *event)
{
    if (event->type() == ViewEnv::changeType()) {
        update();
    }
    return QWidget::event(event);
}

void StepDots::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    const ColorScheme scheme = env.colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<double> from = widths(m_count, m_previous);
    const std::vector<double> to = widths(m_count, m_current);
    const std::vector<Fill> fill = fills(m_count, m_current);
    const std::vector<Fill> fillBefore = fills(m_count, m_previous);
    // The row is centred vertically in whatever height the widget gets.
    const double y = (height() - dot) / 2;
    double x = 0;
    for (int i = 0; i < m_count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Example: a dot growing from 7 to 22 is 14.5 wide at progress 0.5; it is never narrower
        // than a resting dot, even if the progress leaves 0..1.
        const double w = std::max(dot, from[at] + (to[at] - from[at]) * m_progress);
        const QRectF shape(x, y, w, dot);
        const auto paintFill = [&](Fill f, double opacity) {
            painter.setOpacity(opacity);
            if (f == Fill::accent) {
                Look::fillAccent(painter, Look::capsule(shape), env.accent, scheme);
            } else {
                painter.fillPath(Look::capsule(shape),
                    (f == Fill::done ? Ink::secondary() : Surface::strong()).resolve(scheme));
            }
        };
        const double t = std::clamp(m_progress, 0.0, 1.0);
        // Where a dot's fill changes, the old fill fades out at 1 − t beneath the new one fading
        // in at t; dots whose fill is unchanged paint fully opaque.
        if (t < 1 && fillBefore[at] != fill[at]) {
            paintFill(fillBefore[at], 1 - t);
        }
        paintFill(fill[at], t < 1 && fillBefore[at] != fill[at] ? t : 1.0);
        // Each dot is placed after the animated width of the one before, so neighbours slide as
        // dots grow and shrink.
        x += w + spacing;
    }
}

} // namespace gantrix
