// Tests of RuleList: search, placing saved rules, presets, moves and undo.
#include "Brantle/settings/RuleList.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/HostPattern.h"
#include "BrantleCore/WordsRules.h"

using brantle::Destination;
using brantle::HostPattern;
using brantle::Keys;
using brantle::Rule;
using brantle::Target;
using brantle::Why;
namespace RL = brantle::RuleList;

namespace
{

// A rule for one wildcard host that opens in a fixed app target.
Rule site(const std::string &host)
{
    Rule rule;
    rule.hosts = {HostPattern(host, true)};
    rule.destination = Destination{Destination::Open{Target{"org.mozilla.firefox", std::nullopt, false, false}}};
    return rule;
}

std::vector<std::string> hostsOf(const std::vector<Rule> &rules)
{
    // The first host of each rule, or "*" for a rule with no hosts.
    std::vector<std::string> hosts;
    for (const Rule &rule : rules) {
        hosts.push_back(rule.hosts.empty() ? std::string("*") : rule.hosts[0].host);
    }
    return hosts;
}

} // namespace

TEST(RuleList, SearchFindsWhatTheRowShows)
{
    const std::vector<Rule> rules{site("alpha.example"), site("beta.example"), site("ALPHABET.example")};
    const brantle::Words::Names names;
    // query trims spaces and tabs; the match ignores case, so "Alpha" finds rows 0 and 2, and a
    // blank query shows all three.
    EXPECT_EQ(RL::shown(rules, RL::query("  Alpha\t"), names), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(RL::shown(rules, RL::query(" \t "), names).size(), 3u);
    EXPECT_TRUE(RL::shown(rules, "nothing-like-this", names).empty());
    // line breaks are not trimmed: such a query matches nothing
    EXPECT_EQ(RL::query("\nalpha"), "\nalpha");

    // The search box shows from 8 rules on, not at 7.
    EXPECT_FALSE(RL::showsSearch(7));
    EXPECT_TRUE(RL::showsSearch(8));
}

TEST(RuleList, SavingPlacesRules)
{
    const std::vector<Rule> rules{site("a.example"), site("b.example"), site("c.example"), site("d.example")};
    // a duplicate of rule 2 goes third, with a new id and no preset
    Rule original = rules[1];
    original.preset = "zoom";
    // duplicated gives a new id and clears the preset; saved with place 2 puts the copy at index
    // 2.
    const Rule copy = RL::duplicated(original);
    EXPECT_NE(copy.id, original.id);
    EXPECT_FALSE(copy.preset);
    EXPECT_EQ(hostsOf(RL::saved(rules, copy, 2)),
        (std::vector<std::string>{"a.example", "b.example", "b.example", "c.example", "d.example"}));
    // a new rule goes last; a stale place never reaches past the end
    EXPECT_EQ(RL::saved(rules, site("e.example"), std::nullopt).back().hosts[0].host, "e.example");
    EXPECT_EQ(RL::saved(rules, site("e.example"), 99).back().hosts[0].host, "e.example");
    // an edited rule keeps its place
    Rule edited = rules[2];
    edited.hosts = {HostPattern("edited.example", false)};
    EXPECT_EQ(RL::saved(rules, edited, 0)[2].hosts[0].host, "edited.example");
    EXPECT_EQ(RL::saved(rules, edited, 0).size(), 4u);
}

TEST(RuleList, PresetGoesAboveTheFirstRuleWithoutKeys)
{
    const auto &preset = brantle::Presets::all().front();
    Rule needsAlt = site("alt.example");
    needsAlt.keys = Keys::option;
    const std::vector<Rule> rules{needsAlt, site("any.example")};

    // rules[0] needs Alt and rules[1] none, so the preset rule lands at index 1, above the first
    // rule without keys.
    const auto on = RL::withPreset(rules, preset, preset.apps.front(), true);
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ(on[1].preset, preset.id);
    EXPECT_TRUE(on[1].on);
    EXPECT_TRUE(RL::presetIsOn(on, preset.id));

    // off and on again flips the same rule
    const auto off = RL::withPreset(on, preset, preset.apps.front(), false);
    EXPECT_FALSE(RL::presetIsOn(off, preset.id));
    const auto again = RL::withPreset(off, preset, preset.apps.front(), true);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[1].id, on[1].id);

    // Turning off a preset that has no rule leaves the list unchanged.
    EXPECT_EQ(RL::withPreset(rules, preset, preset.apps.front(), false), rules);
    // the starter rule needs Alt held, so a preset rule goes under it
    const auto &starter = brantle::BrantleSettings::starterRules();
    EXPECT_EQ(RL::withPreset(starter, preset, preset.apps.front(), true).back().preset, preset.id);
}

TEST(RuleList, MovesAndUndo)
{
    // moveOffset(3, 6, up, toEnd): one up gives 2, up to the end gives 0, one down gives 5, down
    // to the end gives 6, one past the last index of six.
    EXPECT_EQ(RL::moveOffset(3, 6, true, false), 2u);
    EXPECT_EQ(RL::moveOffset(3, 6, true, true), 0u);
    EXPECT_EQ(RL::moveOffset(3, 6, false, false), 5u);
    EXPECT_EQ(RL::moveOffset(3, 6, false, true), 6u);

    const std::vector<Rule> rules{site("a.example"), site("b.example")};
    const Rule deleted = site("c.example");
    // The deleted rule goes back in at index 1; an index past the end (7) appends it; a second
    // undo of a rule already present gives no list.
    EXPECT_EQ(hostsOf(*RL::undoDelete(rules, deleted, 1)),
        (std::vector<std::string>{"a.example", "c.example", "b.example"}));
    EXPECT_EQ(RL::undoDelete(rules, deleted, 7)->back().id, deleted.id);
    EXPECT_FALSE(RL::undoDelete(*RL::undoDelete(rules, deleted, 0), deleted, 0));
}

TEST(RuleList, OpensAsOnlyWhenTheLinkChanged)
{
    // A missing scheme or surrounding spaces alone do not count as a changed link; an added query
    // does.
    EXPECT_FALSE(RL::showsOpensAs("https://example.com", "example.com"));
    EXPECT_FALSE(RL::showsOpensAs("https://example.com/a", " https://example.com/a "));
    EXPECT_TRUE(RL::showsOpensAs("https://example.com/a", "https://example.com/a?utm_source=x"));
}

TEST(RuleList, NamesTheRuleThatWouldDecideWithKeysThisSessionCannotRead)
{
    Rule alt = site("a.example");
    alt.keys = Keys::option;
    Rule ctrl = site("a.example");
    ctrl.keys = Keys::control;
    Rule altOff = alt;
    altOff.id = gantrix::Uuid::random();
    altOff.on = false;
    const Rule plain = site("a.example");
    // the router as the test sees it: the first rule on whose keys are all held decides
    const auto decidedBy = [](const std::vector<Rule> &rules) {
        return [rules](const Keys &held) -> std::optional<Why> {
            for (const Rule &rule : rules) {
                if (rule.on && held.contains(rule.keys)) {
                    return Why{Why::Rule{rule.id}};
                }
            }
            return Why{Why::Fallback{}};
        };
    };
    struct Case {
        const char *label;
        std::vector<Rule> rules;
        bool heldKeysKnown;
        RL::TestWith test;
        std::optional<std::string> line;
    };
    // cantFireLine names the first key rule that would decide with its keys unread, with its place
    // counted from 1: Alt in place 1, or Ctrl in place 2 of {plain, ctrl, alt}; no line when the
    // keys are known, the rule is off, a keyless rule above decides, routing is paused, or the
    // link is not one.
    const std::vector<Case> cases{
        {"keys known: nothing to say", {alt, plain}, true, decidedBy({alt, plain}), std::nullopt},
        {"keys unknown: the Alt rule first",
            {alt, plain},
            false,
            decidedBy({alt, plain}),
            brantle::Words::keyRuleWouldDecide(brantle::Words::heldKeys(Keys::option), 1)},
        {"the first of two that would decide, by its place",
            {plain, ctrl, alt},
            false,
            // the keyless rule stands aside here (another host), so the Ctrl rule decides with Ctrl held
            decidedBy({ctrl, alt}),
            brantle::Words::keyRuleWouldDecide(brantle::Words::heldKeys(Keys::control), 2)},
        {"a rule switched off never decides", {altOff, plain}, false, decidedBy({altOff, plain}), std::nullopt},
        {"a keyless rule above decides anyway", {plain, alt}, false, decidedBy({plain, alt}), std::nullopt},
        {"its app is gone: it still decides",
            {alt},
            false,
            [&alt](const Keys &) -> std::optional<Why> {
                return Why{Why::MissingTarget{alt.id}};
            },
            brantle::Words::keyRuleWouldDecide(brantle::Words::heldKeys(Keys::option), 1)},
        {"paused: no rule decides",
            {alt},
            false,
            [](const Keys &) -> std::optional<Why> {
                return Why{Why::Paused{}};
            },
            std::nullopt},
        {"not a link",
            {alt},
            false,
            [](const Keys &) -> std::optional<Why> {
                return std::nullopt;
            },
            std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RL::cantFireLine(c.rules, c.heldKeysKnown, c.test), c.line);
    }
}
