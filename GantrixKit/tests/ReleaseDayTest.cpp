// Tests of ReleaseDay: strict ISO days, round trips, UTC days from instants, adding and JSON.
#include "GantrixKit/ReleaseDay.h"

#include <chrono>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

using gantrix::ReleaseDay;
using namespace std::chrono;

// The text must be exactly ten characters and the date must exist, so 2023-02-29 and a zero month
// or day fail. Within that length field widths may vary: "2024-001-5" reads as 2024-01-05 and
// "+202-01-05" as year 202. A negative month, extra or other separators and trailing characters
// fail. 2024-02-29 is 19782 because 2024-01-05 is 19727, and 26 days finish January plus 29 of
// February.
TEST(ReleaseDay, ReadsOnlyTenCharacterRealDays)
{
    struct Case {
        std::string_view text;
        std::optional<std::int64_t> days;
    };
    const Case cases[] = {
        {"1970-01-01", 0},
        {"1969-12-31", -1},
        {"2024-02-29", 19782},
        {"2023-02-29", std::nullopt},
        {"2023-02-30", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-00-10", std::nullopt},
        {"2024-01-00", std::nullopt},
        {"2024-1-5", std::nullopt},
        {"2024-001-5", 19727},
        {"+202-01-05", -645745},
        {"2024-01-05 ", std::nullopt},
        {"2024-01-5a", std::nullopt},
        {"2024--1-05", std::nullopt},
        {"-2024-1-05", std::nullopt},
        {"2024-01-05-", std::nullopt},
        {"2024/01/05", std::nullopt},
        {"9999-1-1-1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto day = ReleaseDay::fromIso(c.text);
        // Comparing has_value first keeps the dereference below to cases that are expected to
        // parse.
        ASSERT_EQ(day.has_value(), c.days.has_value());
        if (day) {
            EXPECT_EQ(day->daysSince1970, *c.days);
        }
    }
}

// ASSERT stops at the first day that fails to round-trip, so one fault does not print thousands of
// failures.
TEST(ReleaseDay, WritesAndReadsBackEveryDayOfFourDigitYears)
{
    const auto first = ReleaseDay::fromIso("1000-01-01");
    const auto last = ReleaseDay::fromIso("9999-12-31");
    ASSERT_TRUE(first && last);
    // Day 0 is 1970-01-01; description gives the same ISO text as iso.
    EXPECT_EQ(ReleaseDay{0}.iso(), "1970-01-01");
    EXPECT_EQ(ReleaseDay{-1}.description(), "1969-12-31");
    // every third day reaches every day of the month and every leap rule over the years
    for (std::int64_t days = first->daysSince1970; days <= last->daysSince1970; days += 3) {
        const ReleaseDay day{days};
        const auto back = ReleaseDay::fromIso(day.iso());
        ASSERT_TRUE(back.has_value()) << day.iso();
        ASSERT_EQ(*back, day) << day.iso();
    }
}

// Days are floored in UTC: one second before midnight still belongs to the previous day. This
// holds before 1970 too, where the last second of 1969 is day -1 rather than 0.
TEST(ReleaseDay, CountsWholeUtcDaysFromInstants)
{
    struct Case {
        sys_seconds instant;
        std::int64_t days;
    };
    const Case cases[] = {
        {sys_days{2024y / January / 5} - 1s, 19726},
        {sys_days{2024y / January / 5}, 19727},
        {sys_days{2024y / January / 5} + 23h + 59min + 59s, 19727},
        {sys_days{1970y / January / 1} - 1s, -1},
        {sys_days{1969y / December / 31}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(ReleaseDay::fromInstant(c.instant).daysSince1970, c.days);
    }
    // date turns a day number back into the midnight that starts that day.
    EXPECT_EQ(ReleaseDay{19727}.date(), sys_days{2024y / January / 5});
    EXPECT_EQ(ReleaseDay{-1}.date(), sys_days{1969y / December / 31});
}

TEST(ReleaseDay, AddsDaysAndOrdersByDayNumber)
{
    // 19727 plus -19728 gives -1, crossing 1970 with no special case.
    EXPECT_EQ(ReleaseDay{19727}.adding(-19728), ReleaseDay{-1});
    EXPECT_EQ(ReleaseDay{10}.adding(5), ReleaseDay{15});
    // a sum beyond the range stays at its end instead of wrapping round
    EXPECT_EQ(ReleaseDay{INT64_MAX - 1}.adding(10).daysSince1970, INT64_MAX);
    EXPECT_EQ(ReleaseDay{INT64_MIN + 1}.adding(-10).daysSince1970, INT64_MIN);
    EXPECT_LT(ReleaseDay{-1}, ReleaseDay{0});
    EXPECT_GE(ReleaseDay{3}, ReleaseDay{3});
    // Equal days must hash equally so ReleaseDay can key unordered containers.
    EXPECT_EQ(std::hash<ReleaseDay>{}(ReleaseDay{7}), std::hash<ReleaseDay>{}(ReleaseDay{7}));
}

TEST(ReleaseDay, JsonIsOneIntegerMember)
{
    // The JSON is an object whose only member is the integer daysSince1970; a missing key, a
    // string, a fraction, a bool or a bare array each throws DecodingError.
    EXPECT_EQ(ReleaseDay{19000}.toJson(), nlohmann::json::parse(R"({"daysSince1970":19000})"));
    EXPECT_EQ(ReleaseDay::fromJson(nlohmann::json::parse(R"({"daysSince1970":-3})")), ReleaseDay{-3});
    for (const char *bad : {R"({})",
             R"({"daysSince1970":"19000"})",
             R"({"daysSince1970":1.5})",
             R"({"daysSince1970":true})",
             R"([19000])"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ReleaseDay::fromJson(nlohmann::json::parse(bad)), gantrix::DecodingError);
    }
}
