#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "Platform/InstanceAddress.h"

/// A later process of an application: hands its links to the running instance and waits for the answer. Needs no
/// Qt application object, so a forwarding start stays light.
namespace platform::InstanceClient
{

/// How a hand-over ended.
struct Outcome {
    /// What happened.
    enum class Result {
        /// The running instance took the call.
        handed,
        /// No process owns the bus name (or there is no session bus to ask).
        notRunning,
        /// The instance was there but the call failed (time-out, error reply).
        failed,
    };
    Result result = Result::notRunning;
    /// Why it failed, in the bus's words; empty otherwise.
    std::string error;

    bool operator==(const Outcome &) const = default;
};

/// Calls Open with the links, or Activate when there are none, on the instance at the address without starting
/// anything, and waits up to `timeout` for its reply. Text that is not UTF-8 is repaired first (bad bytes become
/// U+FFFD), as the bus carries only UTF-8.
Outcome forward(const InstanceAddress &address,
    const std::vector<std::string> &uris,
    std::chrono::milliseconds timeout = std::chrono::seconds(25));

} // namespace platform::InstanceClient
