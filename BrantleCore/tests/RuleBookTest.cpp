// Tests of RuleBook: remembering sites, new rules and their problems, moves and removal.
#include "BrantleCore/RuleBook.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace brantle;

namespace
{

// Two targets that differ, so a test can tell whether remember replaced a destination; chrome
// carries a profile name and firefox none.
const Target chrome{"com.google.Chrome", "Profile 1", false, false};
const Target firefox{"org.mozilla.firefox", std::nullopt, false, false};

// Each call draws a fresh random id, so two site rules built here never compare equal even for the
// same host and target.
Rule siteRule(const std::string &host, const Target &target)
{
    Rule rule;
    rule.id = gantrix::Uuid::random();
    rule.hosts = {HostPattern(host, true)};
    rule.destination = Destination{Destination::Open{target}};
    return rule;
}

// The fixed id keeps this rule the same across copies, so a test can check that remember leaves an
// unrelated rule untouched and in first place.
Rule starterRule()
{
    Rule rule;
    rule.id = *gantrix::Uuid::parse("6F1D1A6E-0000-4000-8000-000000000001");
    rule.keys = Keys::option;
    rule.destination = Destination{Destination::Picker{}};
    return rule;
}

// rules named by a letter in their preset, so moves read as letters
std::vector<Rule> lettered(const std::string &letters)
{
    std::vector<Rule> rules;
    for (const char letter : letters) {
        Rule rule;
        rule.id = gantrix::Uuid::random();
        rule.preset = std::string(1, letter);
        rules.push_back(rule);
    }
    return rules;
}

// Reads a list back as its preset letters, with ? for a rule without a preset, so an order can be
// compared as a short string.
std::string letters(const std::vector<Rule> &rules)
{
    std::string text;
    for (const Rule &rule : rules) {
        text += rule.preset.value_or("?");
    }
    return text;
}

} // namespace

TEST(RuleBook, RememberAppendsASiteRuleWithoutWww)
{
    const std::vector<Rule> before{starterRule()};
    // remember takes the list by const reference and returns a new one, so before stays as it was
    // for the comparisons below.
    const std::vector<Rule> after = RuleBook::remember("www.example.com", chrome, before);

    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], before[0]);
    const Rule &made = after[1];
    EXPECT_TRUE(made.on);
    EXPECT_EQ(made.kind, LinkKind::web());
    EXPECT_EQ(made.hosts, (std::vector<HostPattern>{HostPattern::stored("example.com", true)}));
    EXPECT_TRUE(made.paths.empty() && made.sources.empty() && made.fileTypes.empty() && made.contains.empty());
    EXPECT_TRUE(made.keys.isEmpty());
    EXPECT_FALSE(made.rewrite || made.preset);
    EXPECT_EQ(made.destination, Destination{Destination::Open{chrome}});
    EXPECT_FALSE(made.id.isNil());
    // The new rule gets its own fresh id rather than one copied from an existing rule.
    EXPECT_NE(made.id, before[0].id);
}

TEST(RuleBook, RememberTakesOverTheSitesOwnRule)
{
    struct Case {
        const char *label;
        void (*change)(Rule &);
    };
    // A rule for the same site is taken over even when it is switched off, sends links to a script
    // or carries file types.
    const Case cases[] = {
        {"same site again", [](Rule &) {}},
        {"switched off",
            [](Rule &rule) {
                rule.on = false;
            }},
        {"opens a script",
            [](Rule &rule) {
                rule.destination = Destination{Destination::Script{"/bin/true"}};
            }},
        {"file types are not looked at",
            [](Rule &rule) {
                rule.fileTypes = {"pdf"};
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The site's rule sits between two others, so the test also shows that remember keeps its
        // place and leaves the rules around it alone.
        std::vector<Rule> rules{starterRule(), siteRule("example.com", chrome), siteRule("other.org", chrome)};
        c.change(rules[1]);
        // Only on and destination are replaced; the id, the file types and every other field of
        // the taken-over rule survive.
        Rule expected = rules[1];
        expected.on = true;
        expected.destination = Destination{Destination::Open{firefox}};

        // The link's host differs in case and has a trailing dot, so remember compares hosts after
        // lowering them and dropping that dot.
        const std::vector<Rule> after = RuleBook::remember("Example.COM.", firefox, rules);
        const std::vector<Rule> want{rules[0], expected, rules[2]};
        EXPECT_EQ(after, want);
    }
}

TEST(RuleBook, RememberKnowsASiteInEitherForm)
{
    // a rule typed as "bücher.de" is the site of a link that carries the ASCII form, and the other way round
    for (const auto &[ruleHost, linkHost] :
        {std::pair{"b\u00FCcher.de", "www.xn--bcher-kva.de"}, std::pair{"xn--bcher-kva.de", "B\u00DCCHER.de"}}) {
        SCOPED_TRACE(ruleHost);
        const std::vector<Rule> rules{siteRule(ruleHost, chrome)};
        const std::vector<Rule> after = RuleBook::remember(linkHost, firefox, rules);
        ASSERT_EQ(after.size(), 1U);
        EXPECT_EQ(after[0].hosts, rules[0].hosts);
        EXPECT_EQ(after[0].destination, Destination{Destination::Open{firefox}});
    }
    // another site, or the same one without its subdomains, gets its own rule
    EXPECT_EQ(RuleBook::remember("xn--bcher-kva.com", firefox, {siteRule("b\u00FCcher.de", chrome)}).size(), 2U);
    Rule exact = siteRule("b\u00FCcher.de", chrome);
    // With subdomains off the rule no longer counts as the site's rule, so remember appends a
    // second rule instead of changing this one.
    exact.hosts.front().subdomains = false;
    EXPECT_EQ(RuleBook::remember("xn--bcher-kva.de", firefox, {exact}).size(), 2U);
}

TEST(RuleBook, RememberLeavesRulesWithMoreConditionsAlone)
{
    struct Case {
        const char *label;
        void (*change)(Rule &);
    };
    // Each case adds one condition beyond a single host with subdomains, or changes the kind; any
    // of them keeps remember from taking the rule over, so it appends a new rule and leaves this
    // one exactly as it was.
    const Case cases[] = {
        {"source",
            [](Rule &rule) {
                rule.sources = {Source{Source::App{"com.apple.mail"}}};
            }},
        {"keys",
            [](Rule &rule) {
                rule.keys = Keys::shift;
            }},
        {"path",
            [](Rule &rule) {
                rule.paths = {"/docs"};
            }},
        {"contained text",
            [](Rule &rule) {
                rule.contains = "x";
            }},
        {"rewrite",
            [](Rule &rule) {
                rule.rewrite = Rewrite{"a", "b"};
            }},
        {"preset",
            [](Rule &rule) {
                rule.preset = "zoom";
            }},
        {"second host",
            [](Rule &rule) {
                rule.hosts.push_back(HostPattern("example.org", false));
            }},
        {"no subdomains",
            [](Rule &rule) {
                rule.hosts = {HostPattern("example.com", false)};
            }},
        {"mail kind",
            [](Rule &rule) {
                rule.kind = LinkKind::mail();
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Rule> rules{siteRule("example.com", chrome)};
        c.change(rules[0]);
        const std::vector<Rule> after = RuleBook::remember("example.com", firefox, rules);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0], rules[0]);
        EXPECT_EQ(after[1].destination, Destination{Destination::Open{firefox}});
    }
}

TEST(RuleBook, NewRuleFromSiteOrApp)
{
    // Both flags are set, so the test shows the target reaches the destination unchanged.
    const Target privateChrome{"com.google.Chrome", "Default", true, true};
    struct Case {
        const char *label;
        std::optional<std::string> site;
        std::optional<std::string> app;
        std::vector<HostPattern> hosts;
        std::vector<Source> sources;
    };
    // A site starting with *. turns subdomains on, a full link gives its host with subdomains off,
    // both inputs are trimmed and the host lowered, and an empty string counts as no input, just
    // like nullopt.
    const Case cases[] = {
        {"site with subdomains", "  *.Example.com\n", std::nullopt, {HostPattern::stored("example.com", true)}, {}},
        {"typed link", "https://docs.example.com/guide", "", {HostPattern::stored("docs.example.com", false)}, {}},
        {"app only", "", "com.apple.Safari", {}, {Source{Source::App{"com.apple.Safari"}}}},
        {"both, trimmed",
            " example.org ",
            "\tcom.apple.mail \n",
            {HostPattern::stored("example.org", false)},
            {Source{Source::App{"com.apple.mail"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const Rule rule = RuleBook::newRule(c.site, c.app, privateChrome);
        EXPECT_TRUE(rule.on);
        EXPECT_EQ(rule.kind, LinkKind::web());
        EXPECT_EQ(rule.hosts, c.hosts);
        EXPECT_EQ(rule.sources, c.sources);
        EXPECT_TRUE(rule.paths.empty() && rule.fileTypes.empty() && rule.contains.empty() && rule.keys.isEmpty());
        EXPECT_FALSE(rule.rewrite || rule.preset);
        EXPECT_EQ(rule.destination, Destination{Destination::Open{privateChrome}});
        EXPECT_FALSE(rule.id.isNil());
    }
}

TEST(RuleBook, NewRuleProblems)
{
    using Problem = RuleBook::NewRuleProblem;
    struct Case {
        const char *label;
        std::optional<std::string> site;
        std::optional<std::string> app;
        Problem::Case problem;
    };
    // nothingToMatch comes when both inputs are absent or blank; a site that is given but yields
    // no host is notASite even when the app alone would have been enough, and a host with a port
    // but no scheme is not read as a site.
    const Case cases[] = {
        {"nothing given", std::nullopt, std::nullopt, Problem::Case::nothingToMatch},
        {"blanks only", " \n", "   ", Problem::Case::nothingToMatch},
        {"no host, with an app", "not a host", "com.apple.Safari", Problem::Case::notASite},
        {"port without scheme", "example.com:8080", std::nullopt, Problem::Case::notASite},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // newRule reports a problem by throwing NewRuleProblem, so returning any rule fails the
        // case.
        try {
            (void)RuleBook::newRule(c.site, c.app, firefox);
            ADD_FAILURE() << "made a rule";
        } catch (const Problem &problem) {
            EXPECT_EQ(problem.problem(), c.problem);
            // A problem built from the same case compares equal, so callers can compare problems
            // directly.
            EXPECT_EQ(problem, Problem(c.problem));
            // Each problem also carries a non-empty message.
            EXPECT_STRNE(problem.what(), "");
        }
    }
}

TEST(RuleBook, MovesSelectionsLikeAListView)
{
    struct Case {
        std::set<std::size_t> positions;
        std::size_t destination;
        const char *expected;
    };
    // The destination counts rows of the list before the move, as a list view's drop index does:
    // for {0, 2} to 1, A and C go before B, giving ACBD, the same as to 0; moved rows keep their
    // order among themselves.
    const Case cases[] = {
        {{0, 2}, 4, "BDAC"},
        {{0, 2}, 0, "ACBD"},
        {{0, 2}, 1, "ACBD"},
        {{3}, 0, "DABC"},
        {{1}, 3, "ACBD"},
        {{}, 2, "ABCD"},
        // rows the list does not hold and places past its end are ignored or clamped, never read
        {{1, 9}, 4, "ACDB"},
        {{7, 9}, 0, "ABCD"},
        {{0}, 99, "BCDA"},
    };
    // For {1, 9} to 4 only B moves, to the end, giving ACDB; for {0} to 99 the place is clamped to
    // the end, giving BCDA.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(letters(RuleBook::move(lettered("ABCD"), c.positions, c.destination)), c.expected);
    }
}

TEST(RuleBook, RemoveDropsEveryRuleWithTheIdentifier)
{
    std::vector<Rule> rules = lettered("ABCD");
    // Giving C the id of A shows that remove drops every rule with that id, not just the first
    // one.
    rules[2].id = rules[0].id;
    EXPECT_EQ(letters(RuleBook::remove(rules, rules[0].id)), "BD");
    // An id that no rule has leaves the list unchanged.
    EXPECT_EQ(letters(RuleBook::remove(rules, gantrix::Uuid::random())), "ABCD");
}
