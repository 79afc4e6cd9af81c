// Tests of UpdateRules: offering the newest higher version, ties and entry equality.
#include "GantrixKit/UpdateRules.h"

#include <charconv>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using gantrix::AppcastEntry;
using gantrix::UpdatePick;
namespace UpdateRules = gantrix::UpdateRules;

namespace
{

// Dotted numeric versions compared part by part ("1.10" is higher than "1.9").
std::weak_ordering numeric(std::string_view a, std::string_view b)
{
    // Reads the leading integer and drops it along with one following dot. On empty text,
    // from_chars consumes nothing and value stays 0, so a missing part counts as zero: "2" equals
    // "2.0", and "1.10" against "1.9" gives 1 = 1, then 10 > 9.
    auto next = [](std::string_view &text) {
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (!text.empty() && text.front() == '.') {
            text.remove_prefix(1);
        }
        return value;
    };
    // The loop continues while either side has parts left, so the shorter version is padded with
    // zeros.
    while (!a.empty() || !b.empty()) {
        const int left = next(a);
        const int right = next(b);
        if (left != right) {
            return left <=> right;
        }
    }
    return std::weak_ordering::equivalent;
}

// Builds an entry with the given version and shown text and no day or download.
AppcastEntry entry(std::string version, std::string shown = "")
{
    return {std::move(version), std::move(shown), std::nullopt, std::nullopt};
}

} // namespace

// The pick offers the highest version strictly above current. Equal top versions resolve to the
// earliest in the list. An empty list, or no higher version, gives NothingNewer.
TEST(UpdateRules, OffersTheNewestEntryAboveTheRunningVersion)
{
    struct Case {
        const char *name;
        std::vector<AppcastEntry> entries;
        std::string current;
        std::optional<AppcastEntry> offered;
    };
    const Case cases[] = {
        {"newest of several", {entry("1.1"), entry("1.3"), entry("1.2")}, "1.2", entry("1.3")},
        {"already newest", {entry("1.1"), entry("1.3"), entry("1.2")}, "1.3", std::nullopt},
        {"running is ahead", {entry("1.1")}, "2.0", std::nullopt},
        {"empty appcast", {}, "1.0", std::nullopt},
        {"numeric not textual", {entry("1.9"), entry("1.10")}, "1.8", entry("1.10")},
        {"earliest of equals", {entry("2.0", "first"), entry("2.0", "second")}, "1.0", entry("2.0", "first")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const UpdatePick pick = UpdateRules::pick(c.entries, c.current, numeric);
        if (c.offered) {
            EXPECT_EQ(pick, UpdatePick{UpdatePick::Offer{*c.offered}});
            EXPECT_EQ(pick.name(), "offer");
            ASSERT_NE(pick.offer(), nullptr);
            // Checks that the offer accessor hands back the entry the variant holds, including
            // which of two equal versions was chosen.
            EXPECT_EQ(pick.offer()->displayVersion, c.offered->displayVersion);
        } else {
            EXPECT_EQ(pick, UpdatePick{UpdatePick::NothingNewer{}});
            EXPECT_EQ(pick.name(), "nothingNewer");
            EXPECT_EQ(pick.offer(), nullptr);
        }
    }
}

TEST(UpdateRules, NewestKeepsTheEarliestOfEqualVersions)
{
    EXPECT_EQ(UpdateRules::newest({}, numeric), std::nullopt);
    const std::vector<AppcastEntry> entries{entry("3", "a"), entry("1"), entry("3", "b"), entry("2")};
    // Of the two entries at version 3, the one listed first wins, even though another 3 follows
    // later.
    EXPECT_EQ(UpdateRules::newest(entries, numeric), entry("3", "a"));
}

// Changing any one of day, download or version makes entries unequal. Two separately built entries
// with the same fields compare equal.
TEST(UpdateRules, EntriesAreEqualOnlyWhenEveryFieldIs)
{
    const AppcastEntry base{"2", "2.0", gantrix::ReleaseDay{19000}, gantrix::Url::parse("https://example.com/a")};
    AppcastEntry otherDay = base;
    otherDay.day = gantrix::ReleaseDay{19001};
    AppcastEntry noDownload = base;
    noDownload.download.reset();
    AppcastEntry otherVersion = base;
    otherVersion.version = "3";
    const AppcastEntry same{"2", "2.0", gantrix::ReleaseDay{19000}, gantrix::Url::parse("https://example.com/a")};
    EXPECT_EQ(base, same);
    for (const AppcastEntry *other : {&otherDay, &noDownload, &otherVersion}) {
        EXPECT_NE(base, *other);
    }
}
