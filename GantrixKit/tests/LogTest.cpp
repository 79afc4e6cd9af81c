// Tests of Log: lines kept for reading back, debug lines on request and the ring's limit.
#include "GantrixKit/Log.h"

#include <regex>

#include <gtest/gtest.h>

using gantrix::Log;

namespace
{

// a quiet, empty ring for one test, put back afterwards
struct QuietRing {
    QuietRing()
    {
        Log::setStderr(false);
        Log::setLevel(Log::Level::info);
        Log::clearRecent();
    }
    ~QuietRing()
    {
        Log::setLevel(Log::Level::info);
        Log::setStderr(true);
        Log::clearRecent();
    }
};

} // namespace

TEST(Log, KeepsLinesToReadBack)
{
    const QuietRing quiet;
    const Log store("com.gantrix.Test", "store");
    const Log other("com.other.App", "links");
    store.error("{} unreadable, moved to {}: {}", "settings.json", "settings.unreadable-1.json", "bad");
    other.info("link from {}", "x");
    store.info("saved {} rules", 3);

    const auto entries = Log::recentEntries();
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].level, Log::Level::error);
    EXPECT_EQ(entries[0].subsystem, "com.gantrix.Test");
    EXPECT_EQ(entries[0].category, "store");
    EXPECT_EQ(entries[0].message, "settings.json unreadable, moved to settings.unreadable-1.json: bad");

    const auto lines = Log::recentLines("com.gantrix.Test");
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d\d:\d\d:\d\d store: settings\.json unreadable, .*: bad)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d\d:\d\d:\d\d store: saved 3 rules)"))) << lines[1];
    EXPECT_EQ(Log::recentEntries(std::string("com.other.App")).size(), 1U);
}

TEST(Log, DebugLinesOnlyWhenAskedFor)
{
    const QuietRing quiet;
    const Log log("com.gantrix.Test", "links");
    log.debug("hidden {}", 1);
    EXPECT_TRUE(Log::recentEntries().empty());
    Log::setLevel(Log::Level::debug);
    log.debug("shown {}", 2);
    Log::setLevel(Log::Level::error);
    log.info("hidden {}", 3);
    log.error("shown {}", 4);
    const auto entries = Log::recentEntries();
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].message, "shown 2");
    EXPECT_EQ(entries[1].message, "shown 4");
}

TEST(Log, RingDropsTheOldestLines)
{
    const QuietRing quiet;
    const Log log("com.gantrix.Test", "links");
    for (std::size_t i = 0; i < Log::ringCapacity + 5; ++i) {
        log.info("line {}", i);
    }
    const auto entries = Log::recentEntries();
    ASSERT_EQ(entries.size(), Log::ringCapacity);
    EXPECT_EQ(entries.front().message, "line 5");
    EXPECT_EQ(entries.back().message, fmt::format("line {}", Log::ringCapacity + 4));
}
