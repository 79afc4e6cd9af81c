// Tests of Motion: ready-made animations, reduced forms, spring settling and still drawing.
#include "GantrixUI/motion/Motion.h"

#include <gtest/gtest.h>

#include "SeamTestSupport.h"

using namespace gantrix;
using MotionSpec::Curve;

namespace
{

// Builds a timed Anim from a duration in seconds and a curve, so each expectation below reads as
// the token's own numbers.
Anim timed(double duration, Curve curve)
{
    return Anim{Anim::Timed{duration, curve}};
}

// The 0.15 s ease-in-out that most reduced forms below are expected to become; shared so every
// case compares against the same value.
const Anim shortEaseInOut = timed(0.15, Curve::easeInOut());

} // namespace

// Each ready-made animation must equal the Anim built from its duration and curve, or from its
// spring's numbers, so a change to a token shows up here as a mismatch.
TEST(Motion, ReadyMadeAnimationsFollowTheirTokens)
{
    EXPECT_EQ(Motion::quick(), timed(0.12, Curve::easeOut()));
    EXPECT_EQ(Motion::fadeIn(), timed(0.18, Curve::easeOut()));
    EXPECT_EQ(Motion::arrive(), timed(0.32, Curve::bezier(0.16, 1.0, 0.3, 1.0)));
    EXPECT_EQ(Motion::fadeOut(), timed(0.2, Curve::easeIn()));
    EXPECT_EQ(Motion::slowest(), timed(0.8, Curve::easeInOut()));
    EXPECT_EQ(Motion::spring(), (Anim{Anim::Spring{0.35, 0.8, 0}}));
    EXPECT_EQ(Motion::flightOut(), (Anim{Anim::Spring{0.36, 0.9, 0}}));
    // Comparing addresses rather than values checks that grow() hands back one shared object on
    // every call.
    EXPECT_EQ(&Motion::grow(), &Motion::grow());
}

TEST(Motion, ReducedTimingsShortenOrDrop)
{
    struct Case {
        const char *name;
        MotionSpec::Timing timing;
        std::optional<Anim> expected;
    };
    // A nullopt expectation means the reduced form drops the animation entirely. The count timing
    // is dropped, press keeps its 0.12 s but takes ease-in-out, and every longer timing collapses
    // to the shared 0.15 s ease-in-out, including a timing built from raw numbers rather than a
    // named token.
    const Case cases[] = {
        {"slow", MotionSpec::count, std::nullopt},
        {"quick", MotionSpec::press, timed(0.12, Curve::easeInOut())},
        {"standard", MotionSpec::standard, shortEaseInOut},
        {"slowest", MotionSpec::crossfade, shortEaseInOut},
        {"arrive drops its curve", MotionSpec::enter, shortEaseInOut},
        {"slower", MotionSpec::focal, shortEaseInOut},
        {"0.6 s ease-in-out", MotionSpec::Timing{0.6, Curve::easeInOut()}, shortEaseInOut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Motion::timing(c.timing, true), c.expected);
        EXPECT_EQ(Motion::animation(c.timing, true), c.expected);
        // With reduction off, timing() must give exactly the unreduced animation(), so the flag is
        // the only thing that changes the result.
        EXPECT_EQ(Motion::timing(c.timing, false), Motion::animation(c.timing));
    }
}

TEST(Motion, ReducedSpringsShortenOrDrop)
{
    // Springs follow the same rule as timings: some reduce to the short ease-in-out, slowSpring
    // and fill drop to nullopt, and with reduction off each equals its unreduced form.
    EXPECT_EQ(Motion::spring(true), shortEaseInOut);
    EXPECT_EQ(Motion::standardSpring(false), Motion::spring());
    EXPECT_EQ(Motion::slowSpring(true), std::nullopt);
    EXPECT_EQ(Motion::slowSpring(false), Motion::slowSpring());
    EXPECT_EQ(Motion::spring(MotionSpec::pop, true), shortEaseInOut);
    EXPECT_EQ(Motion::spring(MotionSpec::fill, true), std::nullopt);
    // A spring built from its own numbers rather than a named token is still reduced, here to the
    // short ease-in-out.
    EXPECT_EQ(Motion::spring(MotionSpec::Spring{0.7, 0.79}, true), shortEaseInOut);
    EXPECT_EQ(Motion::flightBackSpring(true), shortEaseInOut);
    EXPECT_EQ(Motion::flightOutSpring(false), Motion::flightOut());
}

TEST(Motion, LayerAnimationsUseTheTokensNumbers)
{
    EXPECT_EQ(Motion::timingFunction(MotionSpec::enter.curve).x1, 0.16F);
    // Curves become cubic bezier control points; ease-out is (0, 0, 0.58, 1), and the exit token's
    // ease-in gives (0.42, 0, 1, 1) with a duration of 0.2 s.
    EXPECT_EQ(Motion::timingFunction(Curve::easeOut()), (TimingFunction{0, 0, 0.58F, 1}));
    const BasicAnimation fade = Motion::basicAnimation("opacity", MotionSpec::exit);
    EXPECT_EQ(fade.keyPath, "opacity");
    EXPECT_DOUBLE_EQ(fade.duration, 0.2);
    EXPECT_EQ(fade.timing, (TimingFunction{0.42F, 0, 1, 1}));

    struct Case {
        MotionSpec::Spring spring;
        double stiffness;
        double damping;
    };
    // Expected stiffness and damping for each token at mass 1, checked within 0.01.
    const Case cases[] = {
        {MotionSpec::snappy, 322.27, 28.72},
        {MotionSpec::fill, 80.57, 14.36},
        {MotionSpec::pop, 438.65, 30.16},
        {MotionSpec::settle, 223.80, 23.34},
        {MotionSpec::collapse, 304.62, 31.42},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spring.description());
        const SpringAnimation grow = Motion::springAnimation("transform", c.spring);
        EXPECT_NEAR(grow.spring.stiffness, c.stiffness, 0.01);
        EXPECT_NEAR(grow.spring.damping, c.damping, 0.01);
        EXPECT_DOUBLE_EQ(grow.spring.mass, 1);
        // The animation's duration must be the spring's computed settling time, not a fixed value.
        EXPECT_DOUBLE_EQ(grow.duration, grow.spring.settlingDuration());
    }
}

TEST(Motion, SpringsMoveFromRestAndSettleAtTheirDuration)
{
    // For every spring token, the settling time must lie between half the response and 3 s. The
    // position must start at 0, be within 0.001 of 1 at the settling time, and still be there at
    // twice that time, so the spring does not drift out again.
    for (const MotionSpec::Spring &token : MotionSpec::springs) {
        SCOPED_TRACE(token.description());
        const DampedSpring spring = DampedSpring::of(token);
        const double settle = spring.settlingDuration();
        EXPECT_GT(settle, token.response / 2);
        EXPECT_LT(settle, 3.0);
        EXPECT_DOUBLE_EQ(spring.position(0), 0);
        EXPECT_NEAR(spring.position(settle), 1, 0.001);
        EXPECT_NEAR(spring.position(settle * 2), 1, 0.001);
    }
    // under-damped springs pass their target on the way
    const DampedSpring grow = DampedSpring::of(MotionSpec::pop);
    double highest = 0;
    // Samples pop every 5 ms over its first second and keeps the highest position; an under-damped
    // spring must go above 1.
    for (double t = 0; t < 1; t += 0.005) {
        highest = std::max(highest, grow.position(t));
    }
    EXPECT_GT(highest, 1.0);
    // a critically and an over-damped spring never do
    for (const double damping : {1.0, 1.5}) {
        // Response 0.3 at damping 1.0 and then 1.5, sampled every 10 ms for 2 s; no sample may
        // pass 1 by more than 1e-9 of rounding.
        const DampedSpring stiff = DampedSpring::of({0.3, damping});
        for (double t = 0; t < 2; t += 0.01) {
            EXPECT_LE(stiff.position(t), 1.0 + 1e-9);
        }
        EXPECT_NEAR(stiff.position(stiff.settlingDuration()), 1, 0.001);
    }
}

TEST(Motion, AnimationsJumpToTheirEndWhileDrawnStill)
{
    SeamTestSupport::ensureApplication();
    // On the offscreen platform motion is drawn still, so run() stops at once and at(0, 10)
    // already returns the end value 10.
    EXPECT_TRUE(Motion::drawsStill()) << "the offscreen platform draws end states";
    MotionAnimation still(Motion::spring());
    still.run();
    EXPECT_EQ(still.state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(still.at(0, 10), 10);

    // Forcing still drawing off lets this animation run. Paused at 100 ms of its 200 ms, the
    // ease-in curve must lag the clock and give a value between 0.05 and 0.5.
    Motion::setStillOverride(false);
    MotionAnimation moving(timed(0.2, Curve::easeIn()));
    moving.run();
    EXPECT_EQ(moving.state(), QAbstractAnimation::Running);
    moving.pause();
    moving.setCurrentTime(100);
    const double halfway = moving.at(0, 1);
    EXPECT_GT(halfway, 0.05);
    EXPECT_LT(halfway, 0.5) << "ease-in is behind the clock at half time";
    // Resetting the override to nullopt returns to the platform's own choice, so later tests draw
    // still again.
    Motion::setStillOverride(std::nullopt);
}
