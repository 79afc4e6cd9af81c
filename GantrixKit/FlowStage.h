// The stages and moves of a scan-review-run tool flow and its transition table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace gantrix
{

/// The stages of a scan-review-run tool flow.
enum class FlowStage : std::uint8_t {
    start,
    scanning,
    results,
    review,
    working,
    done,
};

/// The moves between the stages of a tool flow.
enum class FlowMove : std::uint8_t {
    scan,
    finish,
    stop,
    review,
    back,
    run,
    next,
    startOver,
};

/// The stage's name, as written in code ("start", "scanning", ...).
std::string_view toString(FlowStage stage);
/// The move's name, as written in code ("scan", "startOver", ...).
std::string_view toString(FlowMove move);

/// The transition table of a tool flow and the lists of its cases.
namespace FlowStages
{

/// Every stage, in declared order.
inline constexpr std::array<FlowStage, 6> allCases{FlowStage::start,
    FlowStage::scanning,
    FlowStage::results,
    FlowStage::review,
    FlowStage::working,
    FlowStage::done};
/// Every move, in declared order.
inline constexpr std::array<FlowMove, 8> allMoves{FlowMove::scan,
    FlowMove::finish,
    FlowMove::stop,
    FlowMove::review,
    FlowMove::back,
    FlowMove::run,
    FlowMove::next,
    FlowMove::startOver};

/// The stage that `move` leads to from `stage`, or none when the move is not allowed there.
std::optional<FlowStage> after(FlowStage stage, FlowMove move);

} // namespace FlowStages

} // namespace gantrix
