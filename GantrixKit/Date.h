// Date, a wall-clock moment: ISO 8601 writing and reading, and seconds since the system started.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace gantrix
{

/// A moment in time, as the wall clock counts it.
using Date = std::chrono::system_clock::time_point;

/// ISO 8601 internet date-time in UTC with whole seconds, "2024-05-01T09:30:00Z"; sub-second parts are dropped.
std::string iso8601(Date date);

/// Reads "yyyy-MM-ddTHH:mm:ssZ" or the same with a "+hh:mm"/"-hh:mm" offset; nothing for fractional
/// seconds, out-of-range fields or any other form.
[[nodiscard]] std::optional<Date> parseIso8601(std::string_view text);

/// Seconds since the system started (CLOCK_MONOTONIC), for measuring how long things take.
double uptimeSeconds();

} // namespace gantrix
