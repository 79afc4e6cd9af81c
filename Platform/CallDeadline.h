// CallDeadline: when the caller of a call to the instance stops waiting for its answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

class QDBusContext;
class QDBusMessage;

namespace platform::CallDeadline
{

/// How near the moment its caller stops waiting a call is no longer carried out: the answer, still to be sent, could
/// reach the caller after it said the call failed.
inline constexpr std::chrono::milliseconds margin{1000};

/// The moment (CLOCK_MONOTONIC microseconds) the caller of `call` stops waiting, from the platform data it sent
/// (`InstanceClient::deadlineKey`, a uint64); none when it did not say, as older callers do not, or said it in
/// another form.
std::optional<std::uint64_t> of(const QDBusMessage &call);

/// True when a caller that stops waiting at `deadline` may have done so, or may before an answer sent now reaches
/// it: `now` (CLOCK_MONOTONIC microseconds) is within `margin` of it or past it. False without a deadline.
bool tooNear(std::optional<std::uint64_t> deadline, std::uint64_t now);

/// The last look at the time the caller of the call being handled through `context` has left, right before the call
/// is carried out (its `links` handed on): true when it is too near (`tooNear`), and the call is then answered with
/// `InstanceClient::tooLateError` and said in the log. False outside a call.
bool refuseTooNear(const QDBusContext &context, std::size_t links);

} // namespace platform::CallDeadline
