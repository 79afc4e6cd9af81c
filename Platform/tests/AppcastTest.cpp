// Tests of Appcast: releases in feed order, refusing non-feeds, version comparison and RFC 822 dates.
#include "Platform/Appcast.h"

#include <gtest/gtest.h>

#include "BrantleCore/WordsDesktop.h"

using namespace platform;
using std::chrono::sys_days;

namespace
{

// Of the four items, three are releases. The second has no version anywhere and is dropped. The
// third takes its version from the enclosure's gx:version attribute and has a date that cannot be
// read. The fourth has a file: link and no enclosure.
constexpr const char *feed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:gx="https://example.com/appcast">
  <channel>
    <title>Brantle</title>
    <link>https://example.com/brantle</link>
    <item>
      <title>1.2 beta</title>
      <link>https://example.com/brantle/1.2</link>
      <pubDate>Mon, 02 Jun 2025 10:00:00 +0000</pubDate>
      <gx:version> 12 </gx:version>
      <gx:displayVersion>1.2 beta</gx:displayVersion>
      <enclosure url="https://example.com/Brantle-1.2.tar.gz" length="10" type="application/gzip"/>
    </item>
    <item>
      <title>no version: skipped</title>
    </item>
    <item>
      <pubDate>not a date</pubDate>
      <enclosure url="https://example.com/Brantle-1.1.tar.gz" gx:version="11"/>
    </item>
    <item>
      <gx:version>10</gx:version>
      <link>file:///etc/passwd</link>
    </item>
  </channel>
</rss>)";

} // namespace

TEST(Appcast, ReadsTheReleasesInFeedOrder)
{
    const auto parsed = Appcast::parse(feed);
    ASSERT_TRUE(parsed) << parsed.describe();
    const std::vector<Appcast::Item> &items = *parsed;
    ASSERT_EQ(items.size(), 3U);

    // The gx:version text " 12 " comes back without its blanks.
    EXPECT_EQ(items[0].version, "12");
    EXPECT_EQ(items[0].displayVersion, "1.2 beta");
    EXPECT_EQ(items[0].date, sys_days(std::chrono::year(2025) / 6 / 2) + std::chrono::hours(10));
    EXPECT_EQ(items[0].fileURL, "https://example.com/Brantle-1.2.tar.gz");
    EXPECT_EQ(items[0].releasePage, "https://example.com/brantle/1.2");

    // the enclosure's version, the machine version shown, no day, the channel's page
    EXPECT_EQ(items[1].version, "11");
    EXPECT_EQ(items[1].displayVersion, "11");
    EXPECT_EQ(items[1].date, std::nullopt);
    EXPECT_EQ(items[1].releasePage, "https://example.com/brantle");

    // a page that is no web page is never offered
    EXPECT_EQ(items[2].releasePage, std::nullopt);
    // With no enclosure there is no file either. The channel's page, given above to the item that
    // has no link at all, is not put in place of a link that was refused.
    EXPECT_EQ(items[2].fileURL, std::nullopt);
}

TEST(Appcast, RefusesWhatIsNoFeed)
{
    struct Case {
        const char *label;
        std::string text;
        // what the update notice shows: the program's own words, never the parser's
        std::string said;
    };
    // Text that is not well-formed XML, including a document cut off before its closing tags,
    // reads as "not XML". Well-formed XML without an rss channel, such as an HTML page, reads as
    // "no channel". Every refusal is a platform error.
    const std::vector<Case> cases{
        {"not XML", "this is text", brantle::Words::updateFeedNotXml()},
        {"cut off", "<rss><channel><item>", brantle::Words::updateFeedNotXml()},
        {"no channel", "<rss version=\"2.0\"></rss>", brantle::Words::updateFeedNoChannel()},
        {"other document", "<html><body/></html>", brantle::Words::updateFeedNoChannel()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const auto items = Appcast::parse(c.text);
        ASSERT_FALSE(items);
        EXPECT_EQ(items.error().kind(), gantrix::ErrorKind::platform);
        EXPECT_EQ(items.error().describe(), c.said);
    }
    // a document type with an entity is not expanded
    const auto parsed = Appcast::parse(
        R"(<!DOCTYPE rss [<!ENTITY big "x">]><rss><channel><item><version>&big;1</version></item></channel></rss>)");
    ASSERT_TRUE(parsed);
    const std::vector<Appcast::Item> &items = *parsed;
    ASSERT_EQ(items.size(), 1U);
    // The item is still read, but its version holds none of the entity's text.
    EXPECT_EQ(items[0].version.find('x'), std::string::npos);
}

TEST(Appcast, ComparesVersions)
{
    struct Case {
        const char *a;
        const char *b;
        std::weak_ordering expected;
    };
    // As the cases show, numbers compare by value however long or zero-padded, and missing parts
    // count as zero, so "1.0" equals "1.0.0" and "" equals "0". A letter suffix ranks below the
    // plain release, so "1.0b1" < "1.0", yet "1.0.1" > "1.0b".
    const std::vector<Case> cases{
        {"1.0", "1.0", std::weak_ordering::equivalent},
        {"1.0", "1.0.0", std::weak_ordering::equivalent},
        {"1.0", "1.0.1", std::weak_ordering::less},
        {"1.10", "1.9", std::weak_ordering::greater},
        {"2", "10", std::weak_ordering::less},
        {"1.0b1", "1.0", std::weak_ordering::less},
        {"1.0", "1.0b1", std::weak_ordering::greater},
        {"1.0a", "1.0b", std::weak_ordering::less},
        {"1.0b2", "1.0b10", std::weak_ordering::less},
        {"1.0.1", "1.0b", std::weak_ordering::greater},
        {"007", "7", std::weak_ordering::equivalent},
        {"123456789012345678901234567890", "123456789012345678901234567891", std::weak_ordering::less},
        {"", "0", std::weak_ordering::equivalent},
        {"", "1", std::weak_ordering::less},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Appcast::compareVersions(c.a, c.b), c.expected);
    }
}

TEST(Appcast, ReadsRfc822Dates)
{
    using namespace std::chrono;
    const auto day = sys_days(year(2025) / 6 / 2);
    struct Case {
        const char *text;
        std::optional<system_clock::time_point> expected;
    };
    // Times are turned to UTC: 12:30 at +0230 and 03:00 PDT (UTC-7) both give 10:00. A two-digit
    // year 25 is read as 2025, and a day without a leading zero is taken. A day past the month's
    // end, a month name not in English, hour 25, the zone name CEST and ISO 8601 text each give
    // nothing.
    const std::vector<Case> cases{
        {"Mon, 02 Jun 2025 10:00:00 +0000", day + hours(10)},
        {"02 Jun 2025 10:00 GMT", day + hours(10)},
        {"Mon, 02 Jun 2025 12:30:00 +0230", day + hours(10)},
        {"Mon, 02 Jun 2025 03:00:00 PDT", day + hours(10)},
        {"Mon, 2 Jun 25 10:00:00 Z", day + hours(10)},
        {"Mon, 31 Jun 2025 10:00:00 +0000", std::nullopt},
        {"Mon, 02 Juin 2025 10:00:00 +0000", std::nullopt},
        {"Mon, 02 Jun 2025 25:00:00 +0000", std::nullopt},
        {"Mon, 02 Jun 2025 10:00:00 CEST", std::nullopt},
        {"2025-06-02T10:00:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Appcast::parseRfc822(c.text), c.expected);
    }
}
