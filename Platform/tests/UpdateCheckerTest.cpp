// Tests of UpdateChecker: offering what the delegate picks, and a feed that cannot be read.
#include "Platform/UpdateChecker.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "TempDesktop.h"

using namespace platform;

namespace
{

// The feed has two items, so the delegate chooses between index 0 and index 1; index 1 carries
// version 3.
constexpr const char *twoReleases = R"(<rss><channel>
  <item><version>2</version><link>https://example.com/2</link></item>
  <item><version>3</version><link>https://example.com/3</link></item>
</channel></rss>)";

// Records the delegate's callbacks. asked keeps each list that bestUpdate received, and
// userStarted holds the flag of whichever answer, found or nothing, came last.
struct Told {
    std::vector<std::vector<Appcast::Item>> asked;
    std::optional<Appcast::Item> found;
    std::optional<std::string> nothing;
    bool userStarted = false;
};

// bestUpdate always returns pick, so each test fixes the choice, including nullopt or an index
// past the list.
UpdateChecker::Delegate recording(Told &told, std::optional<std::size_t> pick)
{
    UpdateChecker::Delegate delegate;
    // Every lambda captures told by reference, so told must outlive the checker that holds this
    // delegate.
    delegate.bestUpdate = [&told, pick](const std::vector<Appcast::Item> &items) {
        told.asked.push_back(items);
        return pick;
    };
    delegate.foundUpdate = [&told](const Appcast::Item &item, bool userStarted) {
        told.found = item;
        told.userStarted = userStarted;
    };
    delegate.foundNothing = [&told](const std::string &error, bool userStarted) {
        told.nothing = error;
        told.userStarted = userStarted;
    };
    return delegate;
}

} // namespace

// For each pick, the expected outcome is: index 1 offers version 3, while nullopt and index 7 end
// in foundNothing.
TEST(UpdateChecker, OffersWhatTheDelegatePicks)
{
    struct Case {
        const char *label;
        std::optional<std::size_t> pick;
        std::optional<std::string> found;
    };
    const std::vector<Case> cases{
        {"second item", 1, "3"},
        {"nothing newer", std::nullopt, std::nullopt},
        {"an index past the list", 7, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        Told told;
        std::vector<std::string> fetched;
        // The fetch callback returns the fixed feed and records each URL it receives, so the test
        // uses no network.
        UpdateChecker updater("https://example.com/feed.xml",
            recording(told, c.pick),
            [&fetched](const std::string &url) {
                fetched.push_back(url);
                return std::string(twoReleases);
            });
        std::vector<bool> canCheck;
        QObject::connect(&updater, &UpdateChecker::canCheckChanged, [&](bool value) {
            canCheck.push_back(value);
        });
        // While this check runs, canCheck is false, and the following checkInBackground adds no
        // second fetch, as the single URL in fetched shows.
        updater.checkForUpdates();
        // one check at a time
        EXPECT_FALSE(updater.canCheck());
        updater.checkInBackground();
        // The answer arrives later, so the test waits until either found or nothing is set.
        ASSERT_TRUE(TempDesktop::waitUntil([&] {
            return told.found || told.nothing;
        }));
        EXPECT_TRUE(updater.canCheck());
        // The signal fires exactly twice per check: false when it starts and true when it ends.
        EXPECT_EQ(canCheck, (std::vector<bool>{false, true}));
        EXPECT_EQ(fetched, std::vector<std::string>{"https://example.com/feed.xml"});
        ASSERT_EQ(told.asked.size(), 1U);
        EXPECT_EQ(told.asked.front().size(), 2U);
        EXPECT_EQ(told.found ? std::optional(told.found->version) : std::nullopt, c.found);
        EXPECT_EQ(told.nothing.has_value(), !c.found.has_value());
        EXPECT_TRUE(told.userStarted);
    }
}

// Each failing feed must reach foundNothing with a message. A fetch error passes its own text
// through, while a page without an RSS channel and a throwing fetch get fixed messages.
TEST(UpdateChecker, AFeedThatCannotBeReadFindsNothing)
{
    struct Case {
        const char *label;
        UpdateChecker::Fetch fetch;
        std::string error;
    };
    const std::vector<Case> cases{
        {"network",
            [](const std::string &) -> gantrix::Expected<std::string> {
                return gantrix::Error{gantrix::ErrorKind::platform, "no route to host"};
            },
            "no route to host"},
        {"not a feed",
            [](const std::string &) {
                return std::string("<html/>");
            },
            "The update feed has no RSS channel."},
        // a library's own English stays in the log
        {"a fetch that throws",
            [](const std::string &) -> gantrix::Expected<std::string> {
                throw std::runtime_error("basic_string::_M_create");
            },
            "The update feed could not be read."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        Told told;
        // With pick 0, an item would be offered if any had been parsed, so a found answer here
        // would mean the failure went unnoticed.
        UpdateChecker updater("https://example.com/feed.xml", recording(told, 0), c.fetch);
        updater.checkInBackground();
        ASSERT_TRUE(TempDesktop::waitUntil([&] {
            return told.nothing.has_value();
        }));
        EXPECT_EQ(*told.nothing, c.error);
        // Only checkInBackground started the check, so the flag stays false.
        EXPECT_FALSE(told.userStarted);
        // the delegate is not asked to choose among nothing
        EXPECT_TRUE(told.asked.empty());
    }
}
