// Tests of Date: whole-second UTC writing, strict ISO 8601 reading and uptime.
#include "GantrixKit/Date.h"

#include <gtest/gtest.h>

using gantrix::Date;
using namespace std::chrono;

// The 999 ms case stays at 23:59:59 instead of rolling into March, so fractions are cut, not
// rounded. Both cases before the epoch land on 23:59:59 of 1969, so even −1 ms is floored toward
// the earlier second rather than cut toward zero. The 2038 case is one second past the largest
// signed 32-bit second count.
TEST(Date, WritesWholeSecondsInUtc)
{
    struct Case {
        Date date;
        std::string text;
    };
    const Case cases[] = {
        {Date{}, "1970-01-01T00:00:00Z"},
        {Date{sys_days{2024y / February / 29} + 23h + 59min + 59s + 999ms}, "2024-02-29T23:59:59Z"},
        {Date{} - 1s, "1969-12-31T23:59:59Z"},
        {Date{} - 1ms, "1969-12-31T23:59:59Z"},
        {Date{sys_days{2038y / January / 19} + 3h + 14min + 8s}, "2038-01-19T03:14:08Z"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gantrix::iso8601(c.date), c.text);
    }
}

TEST(Date, ReadsInternetDateTimeOnly)
{
    // Each offset is taken off the local time to reach UTC: 11:30 at +02:00 and 04:00 at −05:30
    // both give 09:30Z.
    const Date morning{sys_days{2024y / May / 1} + 9h + 30min};
    struct Case {
        std::string text;
        std::optional<Date> date;
    };
    // Only one exact form is read, so none of these may be accepted: any fraction (even .000), a
    // 29 February in a common year, hour 24, minute 60, a space for T, a lowercase z, no zone, an
    // offset without a colon, a one-digit month, trailing text, or empty input.
    const Case cases[] = {
        {"2024-05-01T09:30:00Z", morning},
        {"2024-05-01T11:30:00+02:00", morning},
        {"2024-05-01T04:00:00-05:30", morning},
        {"2024-02-29T00:00:00Z", Date{sys_days{2024y / February / 29}}},
        {"2024-05-01T09:30:00.000Z", std::nullopt},
        {"2024-05-01T09:30:00.5Z", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt},
        {"2024-05-01T09:60:00Z", std::nullopt},
        {"2024-05-01 09:30:00Z", std::nullopt},
        {"2024-05-01T09:30:00z", std::nullopt},
        {"2024-05-01T09:30:00", std::nullopt},
        {"2024-05-01T09:30:00+0200", std::nullopt},
        {"2024-5-01T09:30:00Z", std::nullopt},
        {"2024-05-01T09:30:00Z ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gantrix::parseIso8601(c.text), c.date);
    }
}

TEST(Date, UptimeNeverGoesBack)
{
    const double first = gantrix::uptimeSeconds();
    const double second = gantrix::uptimeSeconds();
    EXPECT_GT(first, 0.0);
    // Two calls back to back may give the same value, so only "not less" is checked.
    EXPECT_GE(second, first);
}
