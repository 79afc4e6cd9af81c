// Springs and timing curves, the kit's ready-made animations, and MotionAnimation's running.
#include "GantrixUI/motion/Motion.h"

#include <cmath>
#include <map>
#include <tuple>

#include <QEasingCurve>
#include <QGuiApplication>

namespace gantrix
{

namespace
{

constexpr double settleTolerance = 0.001;
constexpr double longestSettle = 10.0;
constexpr double settleStep = 1.0 / 600.0;

std::optional<bool> stillOverride;

template<typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
template<typename... F>
Overloaded(F...) -> Overloaded<F...>;

// Builds a Qt bezier easing for a timing function. The curve starts at (0, 0) by itself, and the
// segment added here ends it at (1, 1), so only the two control points come from `f`.
QEasingCurve easing(const TimingFunction &f)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(f.x1, f.y1), QPointF(f.x2, f.y2), QPointF(1, 1));
    return curve;
}

// A reduced timing that is none stays none. This is how a token with no reduced form ends up with
// no animation in `timing` and `spring` below.
std::optional<Anim> fromTiming(const std::optional<MotionSpec::Timing> &timing)
{
    return timing ? std::optional<Anim>(Motion::animation(*timing)) : std::nullopt;
}

} // namespace

// Mass is fixed at 1. The token supplies the stiffness and the damping coefficient directly.
DampedSpring DampedSpring::of(const MotionSpec::Spring &spring)
{
    return DampedSpring{1.0, spring.stiffness(), spring.dampingCoefficient()};
}

// Closed-form motion of a spring starting at rest at 0 and heading for 1, chosen by the damping
// ratio zeta. Below 1 it oscillates and overshoots, exactly 1 is the critical form, and above 1 it
// is the sum of two decaying exponentials. Any time at or before 0 reads 0.
double DampedSpring::position(double t) const
{
    if (t <= 0) {
        return 0;
    }
    const double omega = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    if (zeta < 1) {
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        const double decay = std::exp(-zeta * omega * t);
        return 1 - decay * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
    }
    if (zeta == 1) {
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    }
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega + root;
    const double r2 = -zeta * omega - root;
    // x(0) = 0 and x'(0) = 0 for the offset from 1
    const double c2 = r1 / (r2 - r1);
    // c1 follows from c1 + c2 = -1, which makes position(0) come out as 0.
    const double c1 = -1 - c2;
    return 1 + c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
}

// Scans every sample to the 10 s limit instead of stopping at the first one inside the tolerance,
// because an under-damped spring can swing back out. The result is the last time it was outside
// plus one step: if the last outside sample is at 0.5 s, it returns about 0.5017 s. A spring never
// outside returns 0.
double DampedSpring::settlingDuration() const
{
    // sampled over up to 10 s, and every panel show asks for the same few springs again
    thread_local std::map<std::tuple<double, double, double>, double> known;
    const auto key = std::make_tuple(mass, stiffness, damping);
    if (const auto kept = known.find(key); kept != known.end()) {
        return kept->second;
    }
    double settled = 0;
    for (double t = 0; t <= longestSettle; t += settleStep) {
        if (std::abs(1 - position(t)) >= settleTolerance) {
            settled = t + settleStep;
        }
    }
    // If the final sample is still outside, `settled` reaches 10 s plus one step, so it is capped
    // at 10 s. The result is cached per thread under this spring's exact mass, stiffness and
    // damping.
    return known[key] = std::min(settled, longestSettle);
}

// A timed animation reports its own duration. A spring builds its DampedSpring from response and
// damping fraction, then asks that spring how long it takes to settle.
double Anim::duration() const
{
    return std::visit(Overloaded{
                          [](const Timed &timed) {
                              return timed.duration;
                          },
                          [](const Spring &spring) {
                              return DampedSpring::of({spring.response, spring.damping}).settlingDuration();
                          },
                      },
        value);
}

// A timed animation reads 1 once it reaches its duration, and also when the duration is zero or
// negative. Negative seconds clamp to 0 before easing, and the easing curve is rebuilt on every
// call. A spring returns its raw position, which may pass 1.
double Anim::progress(double seconds) const
{
    return std::visit(Overloaded{
                          [seconds](const Timed &timed) {
                              if (timed.duration <= 0 || seconds >= timed.duration) {
                                  return 1.0;
                              }
                              const double fraction = std::max(0.0, seconds / timed.duration);
                              return easing(Motion::timingFunction(timed.curve)).valueForProgress(fraction);
                          },
                          [seconds](const Spring &spring) {
                              return DampedSpring::of({spring.response, spring.damping}).position(seconds);
                          },
                      },
        value);
}

Anim Motion::animation(const MotionSpec::Timing &timing)
{
    return Anim{Anim::Timed{timing.duration, timing.curve}};
}

Anim Motion::animation(const MotionSpec::Spring &spring)
{
    return Anim{Anim::Spring{spring.response, spring.damping, 0}};
}

// Defines each ready-made accessor. Its Anim is built from the named MotionSpec token on the first
// call and kept in a function-local static, so every later call returns the same reference. The
// accessor names differ from the tokens they use; for example `quick` is built from `press`.
#define GANTRIX_READY_MADE(member, token)                                                                              \
    const Anim &Motion::member()                                                                                       \
    {                                                                                                                  \
        static const Anim made = animation(MotionSpec::token);                                                         \
        return made;                                                                                                   \
    }

GANTRIX_READY_MADE(quick, press)
GANTRIX_READY_MADE(fadeIn, quick)
GANTRIX_READY_MADE(standard, standard)
GANTRIX_READY_MADE(arrive, enter)
GANTRIX_READY_MADE(fadeOut, exit)
GANTRIX_READY_MADE(slow, count)
GANTRIX_READY_MADE(slower, focal)
GANTRIX_READY_MADE(slowest, crossfade)
GANTRIX_READY_MADE(spring, snappy)
GANTRIX_READY_MADE(slowSpring, fill)
GANTRIX_READY_MADE(grow, pop)
GANTRIX_READY_MADE(flightBack, settle)
GANTRIX_READY_MADE(flightOut, collapse)

#undef GANTRIX_READY_MADE

std::optional<Anim> Motion::timing(const MotionSpec::Timing &timing, bool reduced)
{
    // When reduced, this uses the token's reduced form, which may be none. Otherwise it uses the
    // full animation.
    return reduced ? fromTiming(MotionSpec::reduced(timing)) : animation(timing);
}

std::optional<Anim> Motion::animation(const MotionSpec::Timing &timing, bool reduced)
{
    return Motion::timing(timing, reduced);
}

std::optional<Anim> Motion::spring(const MotionSpec::Spring &spring, bool reduced)
{
    return reduced ? fromTiming(MotionSpec::reduced(spring)) : animation(spring);
}

Anim Motion::spring(bool reduced)
{
    // the standard spring always moves: its reduced form is the short ease-in-out even if the token had none
    return spring(MotionSpec::snappy, reduced)
        .value_or(animation(MotionSpec::Timing{0.15, MotionSpec::Curve::easeInOut()}));
}

Anim Motion::standardSpring(bool reduced)
{
    return spring(reduced);
}

std::optional<Anim> Motion::slowSpring(bool reduced)
{
    return spring(MotionSpec::fill, reduced);
}

// Uses the same 0.15 s ease-in-out fallback as `spring(bool)`, here for the `settle` token.
Anim Motion::flightBackSpring(bool reduced)
{
    return spring(MotionSpec::settle, reduced)
        .value_or(animation(MotionSpec::Timing{0.15, MotionSpec::Curve::easeInOut()}));
}

Anim Motion::flightOutSpring(bool reduced)
{
    return spring(MotionSpec::collapse, reduced)
        .value_or(animation(MotionSpec::Timing{0.15, MotionSpec::Curve::easeInOut()}));
}

// Bezier curves keep their own control points, narrowed to float. The named curves map to the
// usual ease-out, ease-in and ease-in-out control points.
TimingFunction Motion::timingFunction(const MotionSpec::Curve &curve)
{
    return std::visit(Overloaded{
                          [](const MotionSpec::Curve::Bezier &b) {
                              return TimingFunction{static_cast<float>(b.x1),
                                  static_cast<float>(b.y1),
                                  static_cast<float>(b.x2),
                                  static_cast<float>(b.y2)};
                          },
                          [](const MotionSpec::Curve::EaseOut &) {
                              return TimingFunction{0.0F, 0.0F, 0.58F, 1.0F};
                          },
                          [](const MotionSpec::Curve::EaseIn &) {
                              return TimingFunction{0.42F, 0.0F, 1.0F, 1.0F};
                          },
                          [](const MotionSpec::Curve::EaseInOut &) {
                              return TimingFunction{0.42F, 0.0F, 0.58F, 1.0F};
                          },
                      },
        curve.value);
}

BasicAnimation Motion::basicAnimation(std::string keyPath, const MotionSpec::Timing &timing)
{
    return BasicAnimation{std::move(keyPath), timing.duration, timingFunction(timing.curve)};
}

SpringAnimation Motion::springAnimation(std::string keyPath, const MotionSpec::Spring &spring)
{
    const DampedSpring damped = DampedSpring::of(spring);
    // The spring and the duration both come from one DampedSpring, so the duration is that same
    // spring's settling time.
    return SpringAnimation{std::move(keyPath), damped, damped.settlingDuration()};
}

// An override set by `setStillOverride` wins. Without one, this is true only on Qt's offscreen
// platform.
bool Motion::drawsStill()
{
    if (stillOverride) {
        return *stillOverride;
    }
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

void Motion::setStillOverride(std::optional<bool> still)
{
    stillOverride = still;
}

// Progress runs from 0 to 1 over the Anim's duration, rounded to milliseconds and never below 1
// ms. For example, 0.15 s becomes 150 ms, and 0.0004 s would round to 0 and is raised to 1.
MotionAnimation::MotionAnimation(Anim anim, QObject *parent)
    : QVariantAnimation(parent)
    , m_anim(std::move(anim))
{
    setStartValue(0.0);
    setEndValue(1.0);
    setDuration(std::max(1, static_cast<int>(std::lround(m_anim.duration() * 1000))));
}

MotionAnimation::~MotionAnimation() = default;

// Starts first, then, when motion is drawn still, jumps to the full duration. That way
// `valueChanged` reports the end value at once.
void MotionAnimation::run()
{
    start();
    if (Motion::drawsStill()) {
        setCurrentTime(duration());
    }
}

// Maps the current progress linearly between `from` and `to`. A spring's overshoot therefore
// carries the result past `to`.
double MotionAnimation::at(double from, double to) const
{
    return from + (to - from) * currentValue().toDouble();
}

// Turns Qt's linear progress back into seconds, then reads the Anim at that time. With 300 ms and
// progress 0.5, this reads the Anim at 0.15 s.
QVariant MotionAnimation::interpolated(const QVariant &from, const QVariant &to, qreal progress) const
{
    const double a = from.toDouble();
    const double b = to.toDouble();
    // at the end a spring rests exactly on its target, not within its settling tolerance
    if (progress >= 1) {
        return b;
    }
    return a + (b - a) * m_anim.progress(progress * duration() / 1000.0);
}

} // namespace gantrix
