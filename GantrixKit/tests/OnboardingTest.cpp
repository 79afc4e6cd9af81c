// Tests of Onboarding: moving on until the last step and back to the first.
#include "GantrixKit/Onboarding.h"

#include <vector>

#include <gtest/gtest.h>

using gantrix::Onboarding;
using Outcome = gantrix::Onboarding::Outcome;

TEST(Onboarding, NextMovesUntilTheLastStep)
{
    struct Case {
        std::int64_t steps;
        std::int64_t expectedSteps;
        std::vector<Outcome> outcomes;
        std::int64_t finalStep;
    };
    const Case cases[] = {
        {-5, 1, {Outcome::finished}, 0},
        {0, 1, {Outcome::finished, Outcome::finished}, 0},
        {1, 1, {Outcome::finished}, 0},
        {4, 4, {Outcome::moved, Outcome::moved, Outcome::moved, Outcome::finished, Outcome::finished}, 3},
    };
    // A step count below one becomes one, and a single-step flow finishes on the first next. For 4
    // steps, next moves the step from 0 to 1, 2 and 3, then reports finished and stays at 3 on
    // every further call.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steps);
        Onboarding onboarding(c.steps);
        EXPECT_EQ(onboarding.steps, c.expectedSteps);
        EXPECT_EQ(onboarding.step, 0);
        for (const Outcome expected : c.outcomes) {
            EXPECT_EQ(onboarding.next(), expected);
        }
        EXPECT_EQ(onboarding.step, c.finalStep);
    }
}

TEST(Onboarding, BackStopsAtTheFirstStep)
{
    Onboarding onboarding(4);
    // back at step 0 stays at 0. After two nexts (step 2), one back gives step 1.
    onboarding.back();
    EXPECT_EQ(onboarding.step, 0);
    onboarding.next();
    onboarding.next();
    onboarding.back();
    EXPECT_EQ(onboarding.step, 1);
    Onboarding same(4);
    same.next();
    // Equality compares the whole state: a flow moved forward and back equals a fresh one moved
    // once, and differs from one still at step 0.
    EXPECT_EQ(onboarding, same);
    EXPECT_NE(onboarding, Onboarding(4));
}
