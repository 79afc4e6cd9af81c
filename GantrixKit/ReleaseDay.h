// ReleaseDay: a calendar day with no time of day, counted in days since 1970 in UTC.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace gantrix
{

/// A calendar day with no time of day, counted in whole days since 1970-01-01 in UTC.
struct ReleaseDay {
    std::int64_t daysSince1970 = 0;

    /// The day that contains the instant, in UTC (instants before 1970 give negative days).
    static ReleaseDay fromInstant(std::chrono::system_clock::time_point instant);
    /// The day written as "YYYY-MM-DD" (exactly ten characters, a real day), else absent.
    [[nodiscard]] static std::optional<ReleaseDay> fromIso(std::string_view text);
    /// The day as "%04d-%02d-%02d" in the UTC Gregorian calendar.
    std::string iso() const;
    /// The text form, the same as `iso`.
    std::string description() const { return iso(); }
    /// The instant at which the day begins, 00:00:00 UTC, in whole seconds (a `Date` holds days within 292 years of
    /// 1970).
    std::chrono::sys_seconds date() const;
    /// The day that many days later (earlier when negative); saturates at the ends of the range.
    ReleaseDay adding(std::int64_t days) const;

    /// Reads {"daysSince1970": <integer>}; throws DecodingError when the key is missing or not an integer.
    static ReleaseDay fromJson(const nlohmann::json &json);
    /// Writes {"daysSince1970": <integer>}.
    nlohmann::json toJson() const;

    auto operator<=>(const ReleaseDay &) const = default;
    bool operator==(const ReleaseDay &) const = default;
};

} // namespace gantrix

/// Hashes a release day by its day number.
template<>
struct std::hash<gantrix::ReleaseDay> {
    std::size_t operator()(const gantrix::ReleaseDay &day) const noexcept
    {
        return std::hash<std::int64_t>{}(day.daysSince1970);
    }
};
