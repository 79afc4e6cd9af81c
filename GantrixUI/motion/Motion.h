// The kit's animations: springs, timed curves, reduced-motion forms and MotionAnimation.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include <QVariantAnimation>

#include "GantrixKit/MotionSpec.h"

namespace gantrix
{

/// A damped spring of mass 1 moving from 0 to 1 from rest: stiffness (2 pi / response) squared and damping
/// 4 pi x damping fraction / response.
struct DampedSpring {
    double mass = 1;
    double stiffness = 0;
    double damping = 0;

    /// The spring of a token.
    static DampedSpring of(const MotionSpec::Spring &spring);
    /// Where the spring is after `seconds` (overshoots 1 when under-damped).
    double position(double seconds) const;
    /// The time after which it stays within 0.001 of 1, in seconds (at most 10).
    double settlingDuration() const;

    bool operator==(const DampedSpring &) const = default;
};

/// One animation the kit runs: a timed curve or a spring.
struct Anim {
    /// A duration in seconds along a curve.
    struct Timed {
        double duration = 0;
        MotionSpec::Curve curve;
        bool operator==(const Timed &) const = default;
    };
    /// A spring by response and damping fraction; the blend duration is always 0.
    struct Spring {
        double response = 0;
        double damping = 1;
        double blendDuration = 0;
        bool operator==(const Spring &) const = default;
    };

    std::variant<Timed, Spring> value;

    /// Seconds until it comes to rest: the timed duration, or the spring's settling duration.
    double duration() const;
    /// How far along it is after `seconds`, 0 at the start and 1 at rest (a spring may pass 1 on the way).
    double progress(double seconds) const;

    bool operator==(const Anim &) const = default;
};

/// The cubic timing curve through (0, 0), (x1, y1), (x2, y2) and (1, 1), in single precision.
struct TimingFunction {
    float x1 = 0;
    float y1 = 0;
    float x2 = 1;
    float y2 = 1;
    bool operator==(const TimingFunction &) const = default;
};

/// A timed animation of one property.
struct BasicAnimation {
    std::string keyPath;
    double duration = 0;
    TimingFunction timing;
    bool operator==(const BasicAnimation &) const = default;
};

/// A spring animation of one property; its duration is the spring's settling duration.
struct SpringAnimation {
    std::string keyPath;
    DampedSpring spring;
    double duration = 0;
    bool operator==(const SpringAnimation &) const = default;
};

/// The kit's animations made from the motion tokens, with their reduced-motion forms.
namespace Motion
{

/// The animation of a timing: its curve over its duration.
Anim animation(const MotionSpec::Timing &timing);
/// The animation of a spring, blend duration 0.
Anim animation(const MotionSpec::Spring &spring);

/// Ready-made animations, each made once.
const Anim &quick();
const Anim &fadeIn();
const Anim &standard();
const Anim &arrive();
const Anim &fadeOut();
const Anim &slow();
const Anim &slower();
const Anim &slowest();
const Anim &spring();
const Anim &slowSpring();
const Anim &grow();
const Anim &flightBack();
const Anim &flightOut();

/// The standard spring, or 0.15 s ease-in-out when reduced; never none.
Anim spring(bool reduced);
/// The same as `spring(reduced)`.
Anim standardSpring(bool reduced);
/// The timing's animation, or its reduced form when reduced (none for the slow 0.6 s ease-out).
std::optional<Anim> timing(const MotionSpec::Timing &timing, bool reduced);
/// The same as `timing`.
std::optional<Anim> animation(const MotionSpec::Timing &timing, bool reduced);
/// The slow spring; none when reduced.
std::optional<Anim> slowSpring(bool reduced);
/// The spring's animation, or its reduced form when reduced (none for the slow spring).
std::optional<Anim> spring(const MotionSpec::Spring &spring, bool reduced);
/// The flight springs, like `spring(reduced)`: 0.15 s ease-in-out when reduced, never none.
Anim flightBackSpring(bool reduced);
Anim flightOutSpring(bool reduced);

/// The curve as a timing function: the standard curves' control points, a cubic curve narrowed to float.
TimingFunction timingFunction(const MotionSpec::Curve &curve);
/// A timed animation of `keyPath` with the timing's duration and curve.
BasicAnimation basicAnimation(std::string keyPath, const MotionSpec::Timing &timing);
/// A spring animation of `keyPath`: mass 1, the token's stiffness and damping, lasting its settling duration.
SpringAnimation springAnimation(std::string keyPath, const MotionSpec::Spring &spring);

/// True when animations are drawn as their end state at once: on the offscreen platform, unless a test says
/// otherwise with `setStillOverride`.
bool drawsStill();
/// Overrides `drawsStill` (none: back to the platform's answer).
void setStillOverride(std::optional<bool> still);

} // namespace Motion

/// Runs one `Anim` on the Qt event loop, reporting its progress (0 to 1, a spring may overshoot) through
/// `valueChanged` as a double. While motion is drawn still it jumps to its end at `start()`.
class MotionAnimation final : public QVariantAnimation
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MotionAnimation)

public:
    explicit MotionAnimation(Anim anim, QObject *parent = nullptr);
    ~MotionAnimation() override;

    /// What it runs.
    const Anim &anim() const { return m_anim; }
    /// Starts it, or finishes it at once while motion is drawn still.
    void run();
    /// The value between `from` and `to` at the current progress.
    double at(double from, double to) const;

protected:
    QVariant interpolated(const QVariant &from, const QVariant &to, qreal progress) const override;

private:
    Anim m_anim;
};

} // namespace gantrix
