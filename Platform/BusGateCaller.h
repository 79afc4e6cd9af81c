// CallerLookup: what is known of the peer that made a call on the bus.
#pragma once

#include <optional>

namespace platform
{

/// What the bus says of a caller: whether it is still connected, and its process ID.
struct CallerLookup {
    /// True when nobody owns the caller's unique name any more: it has left the bus.
    bool left = false;
    /// Its process ID; none when gone or unknown.
    std::optional<int> pid;

    bool operator==(const CallerLookup &) const = default;
};

} // namespace platform
