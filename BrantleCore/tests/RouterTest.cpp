// Tests of the router: link cleaning, rules, pause, bounces, fallbacks and the default settings.
#include "BrantleCore/Router.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/Request.h"

using namespace brantle;
using namespace std::chrono_literals;

namespace
{

// The router's own app id; isSelf also treats its ".debug" twin as self.
const std::string selfID = "com.gantrix.Brantle";
const std::string chrome = "com.google.Chrome";
const std::string firefox = "org.mozilla.firefox";
const std::string safari = "com.apple.Safari";
const std::string mailApp = "com.apple.mail";
// A fixed instant 54 years of 365 days after a default Date, so hand-off ages in the log are
// exact.
const gantrix::Date now = gantrix::Date{} + std::chrono::hours(24 * 365 * 54);

gantrix::Url url(const std::string &text)
{
    // Dereferences the parse, so every link written in these tests has to parse.
    return *gantrix::Url::parse(text);
}

Target plain(const std::string &app)
{
    // A target naming just the app: no profile and both flags false.
    return Target{app, std::nullopt, false, false};
}

Destination openIn(const std::string &app)
{
    return Destination{Destination::Open{plain(app)}};
}

Destination openIn(const Target &target)
{
    return Destination{Destination::Open{target}};
}

const Destination picker{Destination::Picker{}};
const Destination nowhere{Destination::Nowhere{}};

Rule hostRule(const std::string &host, Destination destination)
{
    Rule rule;
    rule.id = gantrix::Uuid::random();
    rule.hosts = {HostPattern(host, true)};
    rule.destination = std::move(destination);
    return rule;
}

// a router world: firefox, chrome and the mail app installed; web falls back to firefox without the picker
struct RouterWorld : ::testing::Test {
    BrantleSettings settings;
    // Installed apps, own id, not paused, the safety net app per kind (web to Safari, mail to the
    // mail app) and the clock the router reads.
    Router::Context context{{chrome, firefox, mailApp, safari},
        selfID,
        false,
        {{"web", safari}, {"mail", mailApp}},
        now};
    // Past hand-offs; decide reads it to spot a link coming back, and tests reset it per case.
    HandOffLog log;

    // Clears the starter rules so only a test's own rules apply, and points web links at Firefox
    // with the picker off.
    RouterWorld()
    {
        settings.rules.clear();
        settings.fallbacks = {{"web", Fallback{false, Target{firefox, std::nullopt, false, false}}}};
    }

    // Sources default to Unknown, a sender that cannot be named, which can still count as a
    // bounce.
    Decision decide(const std::string &link, Source source = Source{Source::Unknown{}}, Keys keys = {}) const
    {
        return Router::decide(Request{url(link), std::move(source), keys}, settings, context, log);
    }
};

} // namespace

// Each id loses one trailing ".debug" if it has one and the rest must match exactly and
// case-sensitively: a.b.debug.debug against a.b.debug leaves a.b.debug against a.b, so it fails,
// as do a.b.Debug and a shared prefix like a.bc.
TEST(Router, IsSelfKnowsTheDebugTwin)
{
    struct Case {
        const char *id;
        const char *selfID;
        bool expected;
    };
    const Case cases[] = {
        {"a.b", "a.b", true},
        {"a.b.debug", "a.b", true},
        {"a.b", "a.b.debug", true},
        {"a.b.debug", "a.b.debug", true},
        {"A.B", "a.b", false},
        {"a.b.debug.debug", "a.b", false},
        {"a.b.debug.debug", "a.b.debug", false},
        {"a.bc", "a.b", false},
        {"a.b.Debug", "a.b", false},
        {"a", "a.b", false},
        {"", "a.b", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + " / " + c.selfID);
        EXPECT_EQ(Router::isSelf(c.id, c.selfID), c.expected);
    }
}

// Tracking parameters are stripped only from web links and only when cleanTracking is on; the
// mailto link keeps utm_source. Paused and routing runs expect the same link, so cleaning happens
// whatever the pause.
TEST_F(RouterWorld, CleansWebLinksOnlyWhenAsked)
{
    struct Case {
        bool cleanTracking;
        const char *link;
        const char *decided;
    };
    const Case cases[] = {
        {true, "https://example.com/?utm_source=x&id=1", "https://example.com/?id=1"},
        {false, "https://example.com/?utm_source=x&id=1", "https://example.com/?utm_source=x&id=1"},
        {true, "mailto:a@example.com?utm_source=x&id=1", "mailto:a@example.com?utm_source=x&id=1"},
    };
    for (const bool paused : {true, false}) {
        context.paused = paused;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.link) + (paused ? " paused" : " routing"));
            settings.cleanTracking = c.cleanTracking;
            EXPECT_EQ(decide(c.link).url, url(c.decided));
        }
    }
}

// The rule needs utm_source in the link, which cleaning has removed, so it no longer matches and
// the web fallback to Firefox decides.
TEST_F(RouterWorld, RulesSeeTheCleanedLink)
{
    Rule tracked = hostRule("example.com", openIn(chrome));
    tracked.contains = "utm_source";
    settings.rules = {tracked};
    settings.cleanTracking = true;
    const Decision decision = decide("https://example.com/?utm_source=x&id=1");
    EXPECT_EQ(decision.why, Why{Why::Fallback{}});
    EXPECT_EQ(decision.destination, openIn(firefox));
}

// While paused every decision gives Why::Paused and uses the kind's fallback app, ignoring
// showPicker, then the safety net when that app is missing or counts as this app, and nowhere when
// neither is usable; the picker is never shown.
TEST_F(RouterWorld, PausedGoesDownTheFallbackChainOnly)
{
    // a rule and a recent hand-off that would decide otherwise play no part while paused
    settings.rules = {hostRule("example.com", openIn(chrome))};
    log.record(Decision{url("https://example.com/"), openIn(firefox), Why{Why::Fallback{}}}, now);
    const Target work{chrome, "Profile 1", true, true};
    struct Case {
        const char *label;
        Fallback fallback;
        std::set<std::string> installed;
        Destination expected;
    };
    const Case cases[] = {
        {"usable fallback app, picker on", Fallback{true, plain(firefox)}, {firefox, safari}, openIn(firefox)},
        {"fallback keeps profile and window", Fallback{false, work}, {chrome, safari}, openIn(work)},
        {"fallback missing: safety net", Fallback{true, plain(firefox)}, {safari}, openIn(safari)},
        {"fallback is this app: safety net",
            Fallback{false, plain(selfID + ".debug")},
            {selfID, safari},
            openIn(safari)},
        {"nothing usable", Fallback{true, plain(firefox)}, {chrome}, nowhere},
        {"picker only, no app", Fallback{true, std::nullopt}, {}, nowhere},
    };
    context.paused = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        settings.fallbacks = {{"web", c.fallback}};
        context.installed = c.installed;
        const Decision decision = decide("https://example.com/");
        EXPECT_EQ(decision.destination, c.expected);
        EXPECT_EQ(decision.why, Why{Why::Paused{}});
    }
}

// A link counts as bounced when it comes back from the app the log sent it to, or from an unknown
// sender, within 10 seconds: 10 s still counts, 10001 ms does not, and a hand-off dated in the
// future does not. The app id compares case-sensitively, and the other sources never bounce. A
// bounce skips the rule's Chrome and falls back to Firefox.
TEST_F(RouterWorld, BouncesOnlyFromTheAppTheLinkWentTo)
{
    const Rule rule = hostRule("example.com", openIn(chrome));
    settings.rules = {rule};
    struct Case {
        const char *label;
        Source source;
        gantrix::Date::duration age;
        bool bounced;
    };
    const Case cases[] = {
        {"a sender nobody could name", Source{Source::Unknown{}}, 3s, true},
        {"the same app", Source{Source::App{chrome}}, 3s, true},
        {"the same app, ten seconds on", Source{Source::App{chrome}}, 10s, true},
        {"the same app, past the window", Source{Source::App{chrome}}, 10001ms, false},
        {"handed over in the future", Source{Source::App{chrome}}, -1s, false},
        {"another app", Source{Source::App{firefox}}, 3s, false},
        {"the same app in other case", Source{Source::App{"com.google.chrome"}}, 3s, false},
        {"handoff", Source{Source::Handoff{}}, 3s, false},
        {"share", Source{Source::Share{}}, 3s, false},
        {"browser extension", Source{Source::BrowserExtension{}}, 3s, false},
        {"shortcuts", Source{Source::Shortcuts{}}, 3s, false},
        {"clipboard", Source{Source::Clipboard{}}, 3s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Reset so each row sees only its own hand-off, dated c.age before now.
        log = HandOffLog();
        log.record(Decision{url("https://example.com/a"), openIn(chrome), Why{Why::Rule{rule.id}}}, now - c.age);
        const Decision decision = decide("https://example.com/a", c.source);
        if (c.bounced) {
            EXPECT_EQ(decision.why, Why{Why::Bounced{chrome}});
            EXPECT_EQ(decision.destination, openIn(firefox));
        } else {
            EXPECT_EQ(decision.why, Why{Why::Rule{rule.id}});
            EXPECT_EQ(decision.destination, openIn(chrome));
        }
    }
}

// The bounce avoids the sender at every step of the chain: a bounced fallback app gives the safety
// net, and a bounced safety net or another app gives the fallback app.
TEST_F(RouterWorld, BounceAvoidsTheSenderAlongTheWholeChain)
{
    struct Case {
        const char *label;
        std::string sender;
        Destination expected;
    };
    const Case cases[] = {
        {"fallback app bounced: safety net", firefox, openIn(safari)},
        {"safety net bounced: fallback app", safari, openIn(firefox)},
        {"other app bounced: fallback app", chrome, openIn(firefox)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        log = HandOffLog();
        log.record(Decision{url("https://example.com/"), openIn(c.sender), Why{Why::Fallback{}}}, now);
        const Decision decision = decide("https://example.com/", Source{Source::App{c.sender}});
        EXPECT_EQ(decision.destination, c.expected);
        EXPECT_EQ(decision.why, Why{Why::Bounced{c.sender}});
    }

    // the safety net is the fallback app: nothing is left, not even the picker the kind falls back to
    context.safetyNet["web"] = firefox;
    settings.fallbacks["web"].showPicker = true;
    log = HandOffLog();
    log.record(Decision{url("https://example.com/"), openIn(firefox), Why{Why::Fallback{}}}, now);
    for (const Source &sender : {Source{Source::App{firefox}}, Source{Source::Unknown{}}}) {
        const Decision sentBack = decide("https://example.com/", sender);
        EXPECT_EQ(sentBack.destination, nowhere);
        EXPECT_EQ(sentBack.why, Why{Why::Bounced{firefox}});
    }
}

// Rules are read in order: the switched-off one is skipped, the nowhere one does not decide and
// its rewrite is not applied, and the third decides with its own rewrite, so http becomes https
// and the later Safari rule is never reached.
TEST_F(RouterWorld, FirstDecidingRuleWinsWithItsRewrite)
{
    Rule off = hostRule("example.com", openIn(chrome));
    off.on = false;
    Rule dropped = hostRule("example.com", nowhere);
    dropped.rewrite = Rewrite{"example\\.com", "dropped.example"};
    Rule decides = hostRule("example.com", openIn(Target{chrome, "Profile 2", true, false}));
    decides.rewrite = Rewrite{"^http:", "https:"};
    Rule later = hostRule("example.com", openIn(safari));
    settings.rules = {off, dropped, decides, later};

    const Decision decision = decide("http://www.example.com/x");
    EXPECT_EQ(decision.url, url("https://www.example.com/x"));
    EXPECT_EQ(decision.destination, openIn(Target{chrome, "Profile 2", true, false}));
    EXPECT_EQ(decision.why, Why{Why::Rule{decides.id}});
}

// Script and picker destinations need no installed app: the rule decides with its rewritten link.
TEST_F(RouterWorld, ScriptAndPickerRulesDecide)
{
    for (const Destination &destination : {Destination{Destination::Script{"/home/u/open.sh"}}, picker}) {
        SCOPED_TRACE(std::string(destination.name()));
        Rule rule = hostRule("example.com", destination);
        rule.rewrite = Rewrite{"/old/", "/new/"};
        settings.rules = {rule};
        const Decision decision = decide("https://example.com/old/page");
        EXPECT_EQ(decision, (Decision{url("https://example.com/new/page"), destination, Why{Why::Rule{rule.id}}}));
    }
}

TEST_F(RouterWorld, RuleWithoutUsableAppFallsBackWithItsLink)
{
    struct Case {
        const char *label;
        std::string app;
    };
    const Case cases[] = {
        {"not installed", "com.vivaldi.Vivaldi"},
        {"this app", selfID},
        {"this app's debug twin", selfID + ".debug"},
    };
    context.installed.insert(selfID);
    context.installed.insert(selfID + ".debug");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Rule rule = hostRule("example.com", openIn(c.app));
        rule.rewrite = Rewrite{"example\\.com", "example.org"};
        settings.rules = {rule, hostRule("example.com", openIn(chrome))};
        const Decision decision = decide("https://example.com/");
        EXPECT_EQ(decision, (Decision{url("https://example.org/"), openIn(firefox), Why{Why::MissingTarget{rule.id}}}));
    }
}

// With no rule, the kind's fallback decides and the link stays as given: no entry means the
// picker, showPicker wins over an app, a missing app gives the plain safety net, neither app nor
// picker gives nowhere for tel, which has no safety net, and a link without a scheme uses the
// empty kind.
TEST_F(RouterWorld, NoRuleUsesTheKindsFallback)
{
    const Target work{chrome, "Profile 1", true, true};
    struct Case {
        const char *label;
        const char *link;
        std::map<std::string, Fallback> fallbacks;
        Destination expected;
    };
    const Case cases[] = {
        {"no entry for the kind: picker", "tel:+15551234", {}, picker},
        {"picker on beats the app", "https://example.com/", {{"web", Fallback{true, plain(firefox)}}}, picker},
        {"app keeps profile and flags", "https://example.com/", {{"web", Fallback{false, work}}}, openIn(work)},
        {"missing app: plain safety net",
            "mailto:a@example.com",
            {{"mail", Fallback{false, plain("x.y")}}},
            openIn(mailApp)},
        {"nothing for the kind", "tel:+15551234", {{"tel", Fallback{false, std::nullopt}}}, nowhere},
        {"kind without scheme", "//example.com/", {{"", Fallback{false, plain(chrome)}}}, openIn(chrome)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        settings.fallbacks = c.fallbacks;
        const Decision decision = decide(c.link);
        EXPECT_EQ(decision.url, url(c.link));
        EXPECT_EQ(decision.destination, c.expected);
        EXPECT_EQ(decision.why, Why{Why::Fallback{}});
    }
}

// Default settings send unmatched links to the picker, and the first starter rule decides for a
// link from the mail app with Option and Command held, also opening the picker.
TEST_F(RouterWorld, DefaultSettingsShowThePickerAndHonourTheStarterRule)
{
    settings = BrantleSettings();
    const Decision plain = decide("https://example.com/");
    EXPECT_EQ(plain.destination, picker);
    EXPECT_EQ(plain.why, Why{Why::Fallback{}});
    const Decision withOption =
        decide("https://example.com/", Source{Source::App{mailApp}}, Keys::option | Keys::command);
    EXPECT_EQ(withOption.destination, picker);
    EXPECT_EQ(withOption.why, Why{Why::Rule{BrantleSettings::starterRules().front().id}});
}

// usableTarget returns the target unchanged when its app is installed, is not this app and is not
// the app to avoid, and nullopt otherwise or with no target. Firefox is refused here because this
// context installs just Chrome and this app.
TEST(RouterUsableTarget, RejectsMissingSelfAndAvoided)
{
    const Router::Context context{{chrome, selfID}, selfID, false, {}, now};
    const Target target{chrome, "Default", true, false};
    EXPECT_EQ(Router::usableTarget(target, std::nullopt, context), target);
    EXPECT_EQ(Router::usableTarget(target, firefox, context), target);
    EXPECT_EQ(Router::usableTarget(target, chrome, context), std::nullopt);
    EXPECT_EQ(Router::usableTarget(std::nullopt, std::nullopt, context), std::nullopt);
    EXPECT_EQ(Router::usableTarget(plain(selfID), std::nullopt, context), std::nullopt);
    EXPECT_EQ(Router::usableTarget(plain(firefox), std::nullopt, context), std::nullopt);
}
