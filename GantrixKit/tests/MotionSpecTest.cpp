// Tests of MotionSpec: reduced-motion forms, spring physics and text, stagger and case lists.
#include "GantrixKit/MotionSpec.h"

#include <cmath>
#include <numbers>
#include <optional>

#include <gtest/gtest.h>

namespace MotionSpec = gantrix::MotionSpec;
using MotionSpec::Curve;
using MotionSpec::Spring;
using MotionSpec::Timing;

// The reduced timing is 0.15 s ease-in-out in most rows, with two exceptions. press keeps its own
// 0.12 s length and takes only the ease-in-out curve. Any timing equal in value to count (0.6 s
// ease-out) gets no animation at all.
TEST(MotionSpec, ReducedTimingsAreShortEaseInOutExceptCount)
{
    struct Case {
        const char *name;
        Timing timing;
        std::optional<Timing> reduced;
    };
    const Timing brief{0.15, Curve::easeInOut()};
    // Matching is by value. A 0.6 s timing with an ease-in curve is not treated as count and
    // reduces like any other. A zero-length timing keeps its zero length and takes only the new
    // curve.
    const Case cases[] = {
        {"press keeps its length", MotionSpec::press, Timing{0.12, Curve::easeInOut()}},
        {"quick", MotionSpec::quick, brief},
        {"standard", MotionSpec::standard, brief},
        {"enter", MotionSpec::enter, brief},
        {"exit", MotionSpec::exit, brief},
        {"count has no animation", MotionSpec::count, std::nullopt},
        {"an equal value of count has none either", Timing{0.6, Curve::easeOut()}, std::nullopt},
        {"0.6 s ease-in is not count", Timing{0.6, Curve::easeIn()}, brief},
        {"focal", MotionSpec::focal, brief},
        {"crossfade", MotionSpec::crossfade, brief},
        {"zero stays zero", Timing{0, Curve::bezier(0, 0, 1, 1)}, Timing{0, Curve::easeInOut()}},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE attaches the case name to any failure, so a failing row inside the loop can
        // be told apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MotionSpec::reduced(c.timing), c.reduced);
    }
}

TEST(MotionSpec, ReducedSpringsAreBriefExceptFill)
{
    const Timing brief{0.15, Curve::easeInOut()};
    for (const Spring &spring : MotionSpec::springs) {
        SCOPED_TRACE(spring.description());
        // In the shipped spring list, only fill reduces to no animation; every other spring
        // reduces to the same brief timing.
        EXPECT_EQ(MotionSpec::reduced(spring), spring == MotionSpec::fill ? std::nullopt : std::optional(brief));
    }
    // Both values must match exactly. Spring{0.7, 0.8} gets no animation, but changing the second
    // value to 0.81 gives the brief timing.
    EXPECT_EQ(MotionSpec::reduced(Spring{0.7, 0.8}), std::nullopt);
    EXPECT_EQ(MotionSpec::reduced(Spring{0.7, 0.81}), brief);
}

TEST(MotionSpec, SpringTextAndPhysics)
{
    struct Case {
        Spring spring;
        const char *text;
    };
    const Case cases[] = {
        {MotionSpec::pop, "spring(0.3, 0.72)"},
        {MotionSpec::snappy, "spring(0.35, 0.8)"},
        {Spring{1, 2}, "spring(1.0, 2.0)"},
        {Spring{0.1 + 0.2, 1e-7}, "spring(0.30000000000000004, 1e-07)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // description keeps at least one decimal (1 prints as "1.0"). It prints enough digits to
        // round-trip, so 0.1 + 0.2 keeps all seventeen. Very small values switch to exponent form
        // with a two-digit exponent.
        EXPECT_EQ(c.spring.description(), c.text);
    }
    const Spring spring{0.5, 0.8};
    // For Spring{0.5, 0.8}, stiffness is (2π / 0.5)², about 157.9, and dampingCoefficient is 4π ·
    // 0.8 / 0.5 = 6.4π, about 20.1.
    EXPECT_DOUBLE_EQ(spring.stiffness(), std::pow(2 * std::numbers::pi / 0.5, 2));
    EXPECT_DOUBLE_EQ(spring.dampingCoefficient(), 4 * std::numbers::pi * 0.8 / 0.5);
}

TEST(MotionSpec, StaggerGrowsBySteps)
{
    struct Case {
        std::int64_t position;
        double delay;
    };
    const Case cases[] = {{-3, 0}, {0, 0}, {1, 0.03}, {5, 0.15}, {6, 0.18}, {7, 0.18}, {100, 0.18}, {INT64_MIN, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        // The delay grows by 0.03 s per position up to position 6 (0.18 s) and stays there, so 100
        // also gives 0.18. Zero and negative positions, INT64_MIN included, give 0. The 1e-12
        // tolerance absorbs binary rounding, since 5 · 0.03 is not exact.
        EXPECT_NEAR(MotionSpec::staggerDelay(c.position), c.delay, 1e-12);
    }
}

TEST(MotionSpec, ListsHoldTheConstantsInDeclaredOrder)
{
    EXPECT_EQ(MotionSpec::timings.front(), MotionSpec::press);
    // Index 3 is the fourth timing. Equality compares the length and all four bezier control
    // values.
    EXPECT_EQ(MotionSpec::timings[3], (Timing{0.32, Curve::bezier(0.16, 1.0, 0.3, 1.0)}));
    EXPECT_EQ(MotionSpec::timings.back(), MotionSpec::crossfade);
    EXPECT_EQ(MotionSpec::springs.front(), MotionSpec::snappy);
    EXPECT_EQ(MotionSpec::springs.back(), (Spring{0.36, 0.9}));
    EXPECT_EQ(MotionSpec::enter.curve.name(), "bezier");
    // Curves differ when any control value differs, even only the last one.
    EXPECT_NE(Curve::bezier(0.16, 1.0, 0.3, 1.0), Curve::bezier(0.16, 1.0, 0.3, 0.9));
    EXPECT_NE(Curve::easeIn(), Curve::easeOut());
}
