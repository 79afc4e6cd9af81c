// WaitReadable: a wait for a descriptor to have something to read, never past a deadline.
#pragma once

#include <cerrno>
#include <chrono>

#include <poll.h>

namespace platform
{

/// The milliseconds left until `deadline`, never below zero: a timeout for poll.
inline int millisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

/// Whether `fd` has something to read (or its other end closed) by `deadline`; a signal interrupting the wait does
/// not end it.
inline bool waitReadable(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, millisecondsLeft(deadline));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        return polled > 0;
    }
}

} // namespace platform
