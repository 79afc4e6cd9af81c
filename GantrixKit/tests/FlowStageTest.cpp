// Tests of FlowStage: only listed moves lead anywhere, and the case lists.
#include "GantrixKit/FlowStage.h"

#include <map>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

using gantrix::FlowMove;
using gantrix::FlowStage;
namespace FlowStages = gantrix::FlowStages;

TEST(FlowStage, OnlyListedMovesLeadAnywhere)
{
    using S = FlowStage;
    using M = FlowMove;
    // The full table of moves that lead somewhere. Any stage and move pair absent from it must
    // give nullopt.
    const std::map<std::pair<S, M>, S> allowed{
        {{S::start, M::scan}, S::scanning},
        {{S::scanning, M::finish}, S::results},
        {{S::scanning, M::stop}, S::results},
        {{S::results, M::scan}, S::scanning},
        {{S::results, M::review}, S::review},
        {{S::results, M::startOver}, S::start},
        {{S::review, M::back}, S::results},
        {{S::review, M::run}, S::working},
        {{S::working, M::finish}, S::done},
        {{S::working, M::stop}, S::done},
        {{S::done, M::back}, S::results},
        {{S::done, M::next}, S::results},
    };
    // every pair of the two enumerations: the listed ones move, the others give none
    for (const FlowStage stage : FlowStages::allCases) {
        for (const FlowMove move : FlowStages::allMoves) {
            SCOPED_TRACE(std::string(toString(stage)) + " " + std::string(toString(move)));
            const auto it = allowed.find({stage, move});
            const std::optional<FlowStage> expected =
                it == allowed.end() ? std::nullopt : std::optional<FlowStage>(it->second);
            // after yields the next stage for a listed pair and nullopt for every other one.
            EXPECT_EQ(FlowStages::after(stage, move), expected);
        }
    }
}

TEST(FlowStage, CasesAreListedInDeclaredOrder)
{
    // Pinning the first and last stages and the last move fixes both ends of the lists.
    EXPECT_EQ(toString(FlowStages::allCases.front()), "start");
    EXPECT_EQ(toString(FlowStages::allCases.back()), "done");
    EXPECT_EQ(toString(FlowStages::allMoves.back()), "startOver");
    for (std::size_t i = 0; i < FlowStages::allCases.size(); ++i) {
        // Each stage's underlying value equals its index, so allCases starts at 0 and runs in
        // declaration order without gaps.
        EXPECT_EQ(static_cast<std::size_t>(FlowStages::allCases[i]), i);
    }
}
