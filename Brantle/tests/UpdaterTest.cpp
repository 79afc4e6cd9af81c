// The application's update delegate: set up or not, the release it offers, what it publishes.
#include "Brantle/model/Updater.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brantle/tests/ModelFixture.h"
#include "GantrixKit/Bundle.h"
#include "testsupport/MainInfo.h"

using namespace brantle;
using brantle::test::waitUntil;
using platform::Appcast::Item;
using testsupport::MainInfo;

namespace
{

// The feed URL and public key are stored under the config's own key names; an empty string is
// still stored as an entry.
gantrix::OwnerConfig config(const std::string &feed, const std::string &key)
{
    gantrix::OwnerConfig made;
    made.info = {{std::string(gantrix::OwnerConfig::feedUrlKey), feed},
        {std::string(gantrix::OwnerConfig::publicKeyKey), key}};
    return made;
}

Item item(const std::string &version, const std::string &display = {})
{
    Item made;
    made.version = version;
    // Without a display version, the machine version is shown.
    made.displayVersion = display.empty() ? version : display;
    return made;
}

} // namespace

TEST(Updater, StartsOnlyWhenSetUp)
{
    brantle::test::ModelFixture fx;
    struct Case {
        const char *label;
        gantrix::OwnerConfig config;
        bool started;
    };
    // Only the first row has a real feed and a non-empty key; a placeholder feed, a missing key or
    // an empty config leaves no controller.
    const std::vector<Case> cases{
        {"feed and key", config("https://example.com/feed.xml", "KEY"), true},
        {"placeholder feed", config("PLACEHOLDER", "KEY"), false},
        {"no key", config("https://example.com/feed.xml", ""), false},
        {"nothing", gantrix::OwnerConfig{}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        int fetched = 0;
        // The fetcher counts its calls and returns an empty channel, so a check never finds
        // anything; the notice sink is left empty.
        Updater updater(c.config,
            [&fetched](const std::string &) {
                ++fetched;
                return std::string("<rss><channel/></rss>");
            },
            {});
        EXPECT_EQ(updater.controller() != nullptr, c.started);
        EXPECT_EQ(updater.canCheck(), c.started);
        updater.checkForUpdatesAction();
        // canCheck is false right after the action in every row; only a started updater gets it
        // back, once its one fetch has finished.
        EXPECT_EQ(updater.canCheck(), false);
        EXPECT_TRUE(waitUntil([&] {
            return updater.canCheck() == c.started;
        }));
        EXPECT_EQ(fetched, c.started ? 1 : 0);
        EXPECT_EQ(updater.newerVersion(), std::nullopt);
    }
}

TEST(Updater, OffersTheNewestReleaseAboveTheRunningOne)
{
    // bestUpdate needs no configuration; the running version comes from the MainInfo set up in
    // each row.
    Updater updater(gantrix::OwnerConfig{}, {}, {});
    struct Case {
        const char *label;
        nlohmann::json info;
        std::vector<Item> items;
        std::optional<std::size_t> expected;
    };
    // expected is an index into items: "6" and "6.0" compare equal, so the first is kept; a number
    // where text is expected counts as 0, so "1" at index 0 wins.
    const std::vector<Case> cases{
        {"newest of several", {{"CFBundleVersion", "5"}}, {item("4"), item("7"), item("6")}, 1},
        {"equal versions: the first", {{"CFBundleVersion", "5"}}, {item("6", "a"), item("6.0", "b")}, 0},
        {"nothing newer", {{"CFBundleVersion", "5"}}, {item("4"), item("5")}, std::nullopt},
        {"no running version counts as 0", nlohmann::json::object(), {item("0"), item("0.1")}, 1},
        {"a running version that is no text counts as 0", {{"CFBundleVersion", 9}}, {item("1")}, 0},
        {"empty feed", {{"CFBundleVersion", "5"}}, {}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // MainInfo sets the main bundle info that bestUpdate reads, for this row only.
        MainInfo info(c.info);
        EXPECT_EQ(updater.bestUpdate(c.items), c.expected);
    }
}

TEST(Updater, RecordOfAFeedItem)
{
    using namespace std::chrono;
    Item given = item("12", "1.2");
    // 23:00 on the third of January 1970 is day 2 from the epoch; the hours are dropped.
    given.date = sys_days(year(1970) / 1 / 3) + hours(23);
    given.fileURL = "https://example.com/a.tar.gz";
    const gantrix::AppcastEntry entry = Updater::entry(given);
    EXPECT_EQ(entry.version, "12");
    EXPECT_EQ(entry.displayVersion, "1.2");
    EXPECT_EQ(entry.day, gantrix::ReleaseDay{2});
    EXPECT_EQ(entry.download, gantrix::Url::parse("https://example.com/a.tar.gz"));

    given.date = sys_days(year(1969) / 12 / 31) + hours(12);
    given.fileURL.reset();
    // Noon on the last day of 1969 gives -1, so days are floored rather than cut toward zero.
    EXPECT_EQ(Updater::entry(given).day, gantrix::ReleaseDay{-1});
    EXPECT_EQ(Updater::entry(given).download, std::nullopt);
}

TEST(Updater, PublishesTheFoundVersionAfterTheReport)
{
    brantle::test::ModelFixture fx;
    MainInfo info(nlohmann::json{{"CFBundleVersion", "1"}});
    std::vector<UpdateNotice> shown;
    Updater updater(
        config("https://example.com/feed.xml", "KEY"),
        [](const std::string &) {
            // The feed offers version 2 over the running version 1, with a separate display
            // version and a link.
            return std::string(R"(<rss><channel><item><version>2</version><displayVersion>2.0 beta</displayVersion>
                <link>https://example.com/2</link></item></channel></rss>)");
        },
        [&shown](const UpdateNotice &notice) {
            shown.push_back(notice);
        });
    updater.checkForUpdatesAction();
    ASSERT_TRUE(waitUntil([&] {
        return updater.newerVersion().has_value();
    }));
    // the display version, not the machine version
    EXPECT_EQ(updater.newerVersion(), "2.0 beta");
    ASSERT_EQ(shown.size(), 1U);
    // The offer carries the display version and the item's link, with the last field empty.
    EXPECT_EQ(shown.front(), (UpdateNotice{UpdateNotice::Kind::offer, "2.0 beta", "https://example.com/2", {}}));

    // foundNothing clears newerVersion only later, not within the call itself.
    updater.foundNothing();
    // set after the report has returned
    EXPECT_EQ(updater.newerVersion(), "2.0 beta");
    EXPECT_TRUE(waitUntil([&] {
        return !updater.newerVersion().has_value();
    }));
}
