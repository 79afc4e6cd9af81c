// Tests of Presets: available presets in order, the rules they make and their service hosts.
#include "BrantleCore/Presets.h"

#include <gtest/gtest.h>

#include "BrantleCore/Request.h"

namespace brantle
{
namespace
{

// Flattens available(installed) into preset id and app id pairs so whole results compare with one
// EXPECT_EQ.
std::vector<std::pair<std::string, std::string>> pairs(const std::set<std::string> &installed)
{
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto &[preset, app] : Presets::available(installed)) {
        result.emplace_back(preset.id, app);
    }
    return result;
}

// Results follow the preset order zoom, teams, slack whatever the set order, give one app per
// preset, prefer the Teams app listed first when both are installed, and ignore apps no preset
// names, such as Firefox.
TEST(Presets, AvailableKeepsOrderAndFirstInstalledApp)
{
    struct Case {
        const char *name;
        std::set<std::string> installed;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    const Case cases[] = {
        {"nothing installed", {}, {}},
        {"older Teams only", {"com.microsoft.teams"}, {{"teams", "com.microsoft.teams"}}},
        {"both Teams apps: the first listed",
            {"com.microsoft.teams", "com.microsoft.teams2"},
            {{"teams", "com.microsoft.teams2"}}},
        {"all three, in preset order",
            {"com.tinyspeck.slackmacgap", "com.microsoft.teams2", "us.zoom.xos", "org.mozilla.firefox"},
            {{"zoom", "us.zoom.xos"}, {"teams", "com.microsoft.teams2"}, {"slack", "com.tinyspeck.slackmacgap"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pairs(c.installed), c.expected);
    }
}

// Slack sits at index 2 of the three presets; the ASSERTs stop the test before a wrong list is
// indexed.
TEST(Presets, RuleSendsMeetingLinksToTheApp)
{
    const auto &all = Presets::all();
    ASSERT_EQ(all.size(), 3U);
    const Presets::Preset &slack = all[2];
    ASSERT_EQ(slack.id, "slack");

    // Two rules from one preset carry different ids but are equal once the ids match, so each call
    // makes a fresh id and nothing else varies.
    const Rule first = Presets::rule(slack, "com.tinyspeck.slackmacgap");
    Rule second = Presets::rule(slack, "com.tinyspeck.slackmacgap");
    EXPECT_NE(first.id, second.id);
    second.id = first.id;
    EXPECT_EQ(first, second);

    // A preset rule starts switched off, for web links, with no rewrite, opening the plain app
    // with no profile.
    EXPECT_FALSE(first.on);
    EXPECT_EQ(first.kind, LinkKind::web());
    EXPECT_EQ(first.preset, "slack");
    EXPECT_FALSE(first.rewrite);
    EXPECT_EQ(first.destination,
        (Destination{Destination::Open{Target{"com.tinyspeck.slackmacgap", std::nullopt, false, false}}}));

    Rule on = first;
    on.on = true;
    struct Case {
        const char *link;
        bool matches;
    };
    // Subdomains of slack.com match, a look-alike host does not, and the path matters: archives
    // and app_redirect match, pricing does not.
    const Case cases[] = {
        {"https://team.slack.com/archives/C1", true},
        {"https://slack.com/app_redirect?channel=x", true},
        {"https://team.slack.com/pricing", false},
        {"https://notslack.com/archives/C1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        // Each link is wrapped in a request with empty source and keys, since only the link is
        // under test.
        const Request request{gantrix::Url::parse(c.link).value(), Source{}, Keys{}};
        EXPECT_EQ(on.matches(request), c.matches);
    }
}

// Zoom and Slack hosts are stored with the flag true and both Teams hosts with it false; cases[i]
// must follow the order of all().
TEST(Presets, HostsAreNormalisedServiceHosts)
{
    struct Case {
        const char *id;
        std::vector<HostPattern> hosts;
    };
    const Case cases[] = {
        {"zoom", {HostPattern::stored("zoom.us", true)}},
        {"teams", {HostPattern::stored("teams.microsoft.com", false), HostPattern::stored("teams.live.com", false)}},
        {"slack", {HostPattern::stored("slack.com", true)}},
    };
    const auto &all = Presets::all();
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(cases[i].id);
        EXPECT_EQ(all[i].id, cases[i].id);
        EXPECT_EQ(all[i].hosts, cases[i].hosts);
    }
}

} // namespace
} // namespace brantle
