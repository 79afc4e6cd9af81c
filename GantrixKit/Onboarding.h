// Onboarding: the step counter of a first-run walk-through.
#pragma once

#include <cstdint>

namespace gantrix
{

/// A step counter for a first-run walk-through: `steps` (at least 1) and the current `step`, counted from 0.
struct Onboarding {
    /// What `next` did: moved on a step, or found the walk-through finished.
    enum class Outcome : std::uint8_t {
        moved,
        finished,
    };

    std::int64_t steps = 1;
    std::int64_t step = 0;

    /// A walk-through of `count` steps (at least one), at its first step.
    explicit Onboarding(std::int64_t count = 1)
        : steps(count >= 2 ? count : 1)
    {
    }

    /// Moves to the next step, or answers `finished` at the last one without moving.
    Outcome next();
    /// Moves back one step, never before the first.
    void back();

    bool operator==(const Onboarding &) const = default;
};

} // namespace gantrix
