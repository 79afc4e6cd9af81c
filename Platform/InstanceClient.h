// A later process handing its links and activation tokens to the running instance over the bus.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform/InstanceAddress.h"

/// A later process of an application: hands its links to the running instance and waits for the answer. Needs no
/// Qt application object, so a forwarding start stays light.
namespace platform::InstanceClient
{

/// How long a caller waits for the instance's answer by default.
inline constexpr std::chrono::milliseconds replyDeadline = std::chrono::seconds(25);

/// The error the instance answers while the calls it has not answered yet leave no room for another: the same call
/// may be sent again shortly.
inline constexpr std::string_view busyError = "com.gantrix.Brantle.Error.Busy";

/// The error the instance answers a call that reached it too near the moment its caller stops waiting
/// (`deadlineKey`): its answer might come after the caller has said it failed, so nothing of it is carried out.
inline constexpr std::string_view tooLateError = "com.gantrix.Brantle.Error.TooLate";

/// The platform data's entry telling when the caller stops waiting for the answer: CLOCK_MONOTONIC in microseconds
/// (a uint64), the clock every process of the machine reads alike. A call without it is taken as ever.
inline constexpr const char *deadlineKey = "caller-deadline-us";

/// `at` as `deadlineKey` gives it: the steady clock is CLOCK_MONOTONIC on Linux.
inline std::uint64_t monotonicMicroseconds(std::chrono::steady_clock::time_point at)
{
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
    return since > 0 ? static_cast<std::uint64_t>(since) : 0;
}

/// How long a caller sends its call again while the instance answers `busyError`, counted from the first such
/// answer; the waits between start short and double up to the longest.
inline constexpr std::chrono::milliseconds busyPatience = std::chrono::seconds(10);
inline constexpr std::chrono::milliseconds firstBusyWait{50};
inline constexpr std::chrono::milliseconds longestBusyWait{400};

/// The waits of a caller the instance answered `busyError`.
class BusyRetry final
{
public:
    using Clock = std::chrono::steady_clock;

    /// Waits for a call whose caller gives up at `deadline` at the latest.
    explicit BusyRetry(Clock::time_point deadline)
        : m_deadline(deadline)
    {
    }

    /// Waits before the call is sent again and returns true; false at once when the patience (or the time up to
    /// the deadline) would run out first.
    bool again()
    {
        const auto now = Clock::now();
        if (m_end == Clock::time_point::max()) {
            m_end = std::min(now + busyPatience, m_deadline);
        }
        if (now + m_wait >= m_end) {
            return false;
        }
        std::this_thread::sleep_for(m_wait);
        m_wait = std::min(m_wait * 2, longestBusyWait);
        return true;
    }

private:
    Clock::time_point m_deadline;
    // when it gives up: set at the first busy answer
    Clock::time_point m_end = Clock::time_point::max();
    std::chrono::milliseconds m_wait = firstBusyWait;
};

/// The activation token of the user's action that started this process (the click in another program), which the
/// instance may give to the window it brings forward. Sent in the call's platform data as "activation-token" and
/// "desktop-startup-id"; an empty member is left out.
struct Activation {
    /// XDG_ACTIVATION_TOKEN (Wayland).
    std::string token;
    /// DESKTOP_STARTUP_ID (X11 startup notification).
    std::string startupId;

    /// The two values as the environment gives them.
    static Activation fromEnvironment(const std::map<std::string, std::string> &environment)
    {
        auto value = [&environment](const char *name) {
            const auto found = environment.find(name);
            return found == environment.end() ? std::string() : found->second;
        };
        return Activation{value("XDG_ACTIVATION_TOKEN"), value("DESKTOP_STARTUP_ID")};
    }

    bool operator==(const Activation &) const = default;
};

/// How a hand-over ended.
struct Outcome {
    /// What happened.
    enum class Result {
        /// The running instance took the call.
        handed,
        /// No process owns the bus name (or there is no session bus to ask), also when the instance left the bus
        /// during the call without answering.
        notRunning,
        /// The instance was there but the call failed (time-out, error reply).
        failed,
    };
    Result result = Result::notRunning;
    /// Why it failed: the instance's own words for its own errors, else a reason of the text tables that follows a
    /// sentence naming the instance (`BusFailure::reason`), never the words of the bus or its library; empty
    /// otherwise.
    std::string error;

    bool operator==(const Outcome &) const = default;
};

/// Calls Open with the links, or Activate when there are none, on the instance at the address without starting
/// anything, and waits up to `timeout` for its reply, sending the call again while the instance is busy
/// (`BusyRetry`); the platform data carries the activation and the moment it stops waiting. Text that is not
/// UTF-8 is repaired first (bad bytes become U+FFFD), as the bus carries only UTF-8.
Outcome forward(const InstanceAddress &address,
    const std::vector<std::string> &uris,
    std::chrono::milliseconds timeout = replyDeadline,
    const Activation &activation = {});

} // namespace platform::InstanceClient
