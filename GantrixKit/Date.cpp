// Date as ISO 8601 text and back, and seconds since the system started.
#include "GantrixKit/Date.h"

#include <ctime>

#include <fmt/format.h>

namespace gantrix
{

namespace
{

// reads exactly `width` ASCII digits at `pos`
std::optional<int> digits(std::string_view text, std::size_t pos, std::size_t width)
{
    // Checked before any indexing, so a short text yields nothing instead of reading past its end.
    if (pos + width > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        // At most four digits are read here, so the value cannot overflow an int.
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

std::string iso8601(Date date)
{
    using namespace std::chrono;
    // The value is floored, not truncated, so an instant before the epoch rounds down. That keeps
    // the day correct and the time of day non-negative.
    const auto seconds = floor<std::chrono::seconds>(date);
    const auto day = floor<days>(seconds);
    const year_month_day ymd{day};
    const hh_mm_ss time{seconds - day};
    // The output is always UTC with a "Z" suffix and no fractional seconds.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z",
        static_cast<int>(ymd.year()),
        static_cast<unsigned>(ymd.month()),
        static_cast<unsigned>(ymd.day()),
        time.hours().count(),
        time.minutes().count(),
        time.seconds().count());
}

// The parser accepts only "Z" or a ±hh:mm offset after the seconds.
std::optional<Date> parseIso8601(std::string_view text)
{
    using namespace std::chrono;
    // yyyy-MM-ddTHH:mm:ss followed by Z or +hh:mm / -hh:mm
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const auto y = digits(text, 0, 4);
    const auto mo = digits(text, 5, 2);
    const auto d = digits(text, 8, 2);
    const auto h = digits(text, 11, 2);
    const auto mi = digits(text, 14, 2);
    const auto s = digits(text, 17, 2);
    // A leap second of 60 is rejected, as are hours above 23 and minutes above 59.
    if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) {
        return std::nullopt;
    }
    const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
    // This rejects dates that do not exist, such as month 13 or 30 February.
    if (!ymd.ok()) {
        return std::nullopt;
    }
    int offsetMinutes = 0;
    const std::string_view zone = text.substr(19);
    if (zone != "Z") {
        // Anything else after the seconds fails, including fractional seconds or an offset without
        // its colon.
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') {
            return std::nullopt;
        }
        const auto oh = digits(zone, 1, 2);
        const auto om = digits(zone, 4, 2);
        if (!oh || !om || *oh > 23 || *om > 59) {
            return std::nullopt;
        }
        offsetMinutes = (*oh * 60 + *om) * (zone[0] == '+' ? 1 : -1);
    }
    const sys_seconds local = sys_days{ymd} + hours{*h} + minutes{*mi} + seconds{*s};
    // The offset is subtracted to reach UTC: "10:00:00+02:00" becomes 08:00:00Z, and "-05:00" adds
    // five hours.
    return Date{local - minutes{offsetMinutes}};
}

double uptimeSeconds()
{
    timespec now{};
    // A monotonic clock, so the value never jumps with wall-clock changes. The call's result is
    // not checked.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace gantrix
