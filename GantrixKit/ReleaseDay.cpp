// ReleaseDay: a calendar day as days since 1970, its ISO text, date and stored form.
#include "GantrixKit/ReleaseDay.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/Json.h"

namespace gantrix
{
namespace
{

// Used by `date` both to scale days to seconds and to bound them first.
constexpr std::int64_t secondsPerDay = 86400;

// The defaults are 1970-01-01, which is day 0.
struct Civil {
    std::int64_t year = 1970;
    unsigned month = 1;
    unsigned day = 1;
};

// Proleptic Gregorian calendar in UTC, on plain integers so that every year stays in range.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Counts years from March, so the leap day falls at the end of a year. Example: 2000-03-01
    // gives year 2000, era 5, yearOfEra 0 and dayOfYear 0, so the result is 5 × 146097 − 719468 =
    // 11017.
    year -= month <= 2 ? 1 : 0;
    // Subtracting 399 before dividing makes the division round down for negative years, so each
    // 400-year era starts at a multiple of 400.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// This is the inverse of `daysFromCivil`. Example: day 0 gives era 4, dayOfEra 135080, yearOfEra
// 369 and dayOfYear 306. That makes monthIndex 10, which maps to month 1 and day 1, and year 369 +
// 1600 + 1 = 1970.
Civil civilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

bool isLeap(std::int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// `month` must be between 1 and 12, because the table is indexed without a check.
unsigned daysInMonth(std::int64_t year, std::int64_t month)
{
    static constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeap(year)) {
        return 29;
    }
    return lengths[month - 1];
}

// A decimal integer with an optional leading "+"; anything else, an empty piece or an overflow is unreadable.
std::optional<std::int64_t> readPiece(std::string_view piece)
{
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
    }
    if (piece.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // `from_chars` accepts a leading minus, so one is rejected here. This also catches "+-5",
    // which becomes "-5" once the plus is removed.
    if (error != std::errc{} || end != piece.data() + piece.size() || piece.front() == '-') {
        return std::nullopt;
    }
    return value;
}

} // namespace

// Rounds down, so an instant one second before 1970 belongs to day −1.
ReleaseDay ReleaseDay::fromInstant(std::chrono::system_clock::time_point instant)
{
    return {std::chrono::floor<std::chrono::days>(instant).time_since_epoch().count()};
}

// The length check allows only ten-character forms. Splitting on every hyphen means a negative
// year such as "-999-01-01" gives four pieces and is rejected.
std::optional<ReleaseDay> ReleaseDay::fromIso(std::string_view text)
{
    if (text.size() != 10) {
        return std::nullopt;
    }
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t hyphen = text.find('-', start);
        pieces.push_back(
            text.substr(start, hyphen == std::string_view::npos ? std::string_view::npos : hyphen - start));
        if (hyphen == std::string_view::npos) {
            break;
        }
        start = hyphen + 1;
    }
    if (pieces.size() != 3) {
        return std::nullopt;
    }
    const auto year = readPiece(pieces[0]);
    const auto month = readPiece(pieces[1]);
    const auto day = readPiece(pieces[2]);
    if (!year || !month || !day) {
        return std::nullopt;
    }
    // The month is checked first, so `daysInMonth` is only called with 1 to 12.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) {
        return std::nullopt;
    }
    return ReleaseDay{daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day))};
}

// Years beyond 9999 print all their digits, which gives text that `fromIso` rejects because of its
// length check.
std::string ReleaseDay::iso() const
{
    const Civil civil = civilFromDays(daysSince1970);
    return fmt::format("{:04d}-{:02d}-{:02d}", civil.year, civil.month, civil.day);
}

// Clamping to max / 86400 keeps the multiplication by 86400 from overflowing.
std::chrono::sys_seconds ReleaseDay::date() const
{
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / secondsPerDay;
    const std::int64_t days = std::clamp(daysSince1970, -limit, limit);
    return std::chrono::sys_seconds{std::chrono::seconds{days * secondsPerDay}};
}

// Saturates instead of wrapping: an addition that overflows gives the extreme value on the side of
// the addition's sign.
ReleaseDay ReleaseDay::adding(std::int64_t days) const
{
    std::int64_t result = 0;
    if (__builtin_add_overflow(daysSince1970, days, &result)) {
        result = days > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return {result};
}

// The stored form is the plain day count under "daysSince1970", the same key `toJson` writes.
ReleaseDay ReleaseDay::fromJson(const nlohmann::json &json)
{
    return {Json::intAt<std::int64_t>(json, "daysSince1970")};
}

nlohmann::json ReleaseDay::toJson() const
{
    return nlohmann::json{{"daysSince1970", daysSince1970}};
}

} // namespace gantrix
