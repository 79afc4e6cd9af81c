// Names of tool-flow stages and moves, and the table of which move leads where.
#include "GantrixKit/FlowStage.h"

namespace gantrix
{

std::string_view toString(FlowStage stage)
{
    // Names sit at the index of each stage's declared value, so this list must keep the order of
    // FlowStage: "results" is entry 2 because results is the third stage.
    static constexpr std::array<std::string_view, 6> names{"start", "scanning", "results", "review", "working", "done"};
    return names[static_cast<std::size_t>(stage)];
}

std::string_view toString(FlowMove move)
{
    // Same rule for moves: eight names in the declared order of FlowMove, so startOver (value 7)
    // reads "startOver".
    static constexpr std::array<std::string_view, 8>
        names{"scan", "finish", "stop", "review", "back", "run", "next", "startOver"};
    return names[static_cast<std::size_t>(move)];
}

std::optional<FlowStage> FlowStages::after(FlowStage stage, FlowMove move)
{
    switch (stage) {
    case FlowStage::start:
        if (move == FlowMove::scan) {
            return FlowStage::scanning;
        }
        break;
    case FlowStage::scanning:
        // A finished scan and a stopped one both go on to results.
        if (move == FlowMove::finish || move == FlowMove::stop) {
            return FlowStage::results;
        }
        break;
    case FlowStage::results:
        if (move == FlowMove::scan) {
            return FlowStage::scanning;
        }
        if (move == FlowMove::review) {
            return FlowStage::review;
        }
        // Only results leads back to start.
        if (move == FlowMove::startOver) {
            return FlowStage::start;
        }
        break;
    case FlowStage::review:
        if (move == FlowMove::back) {
            return FlowStage::results;
        }
        if (move == FlowMove::run) {
            return FlowStage::working;
        }
        break;
    case FlowStage::working:
        if (move == FlowMove::finish || move == FlowMove::stop) {
            return FlowStage::done;
        }
        break;
    case FlowStage::done:
        // From done, back and next both return to results; no move reaches start directly from
        // here.
        if (move == FlowMove::back || move == FlowMove::next) {
            return FlowStage::results;
        }
        break;
    }
    // Every pair not listed above ends here, for example start with finish, or review with scan.
    return std::nullopt;
}

} // namespace gantrix
