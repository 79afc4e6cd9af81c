// Tests of the model's rule operations: the link tester, remembered picks, new rules, choices and drafts.
#include <filesystem>
#include <variant>

#include <gtest/gtest.h>

#include "Brantle/model/BrantleIntentError.h"
#include "Brantle/model/BrantleModel.h"
#include "Brantle/tests/ModelFixture.h"

namespace fs = std::filesystem;
using brantle::BrantleIntentError;
using brantle::BrantleSettings;
using brantle::Destination;
using brantle::HostPattern;
using brantle::PickerRequest;
using brantle::Profile;
using brantle::Request;
using brantle::Rule;
using brantle::Source;
using brantle::Target;
using brantle::test::ModelFixture;
using brantle::test::url;

namespace
{

// Builds a Target from the app identifier, an optional profile identifier and the private-window
// flag; the fourth field is always false here.
Target target(std::string app, std::optional<std::string> profile = std::nullopt, bool privateWindow = false)
{
    return Target{std::move(app), std::move(profile), privateWindow, false};
}

// The same link fills both the request's URL and the picker's own link, and every other part is
// left empty, so only the link can steer what the model does.
PickerRequest pickerRequest(std::string_view link)
{
    return PickerRequest{Request{url(link), Source{}, {}}, url(link), {}};
}

// a desktop with Firefox (also a mail handler), Chromium and a mail program; Firefox knows two profiles
struct Desk {
    // Must stay declared before model: members are built in declaration order, and the constructor
    // binds model through setUp(f), which would otherwise run on a fixture not yet built.
    ModelFixture f;
    // Refers to the model that f made in setUp, so it is valid only while the fixture holds that
    // model.
    brantle::BrantleModel &model;

    Desk()
        : model(setUp(f))
    {
    }

    // The apps are added before makeModel so the new model sees all three; the profiles are then
    // stored through editSettings, because they live in the settings and not in the app list.
    static brantle::BrantleModel &setUp(ModelFixture &f)
    {
        // This app handles http, https and mailto, so it is offered both for web links and for
        // mail links.
        f.addApp("firefox", "Firefox", {"http", "https", "mailto"});
        f.addApp("chromium", "Chromium");
        // Handles mailto only, so it appears among the mail choices but never among the web
        // choices.
        f.addApp("thunderbird", "Thunderbird", {"mailto"});
        auto &model = f.makeModel();
        model.editSettings([](BrantleSettings &s) {
            // Both profiles are keyed by the browser's identifier; the second has its hidden flag
            // set, which keeps it out of the web choices but still lets newRule find it.
            s.browsers.profiles["org.mozilla.firefox"] = {
                Profile{"abc.work", "Work", true, false},
                Profile{"def.secret", "Secret", true, true},
            };
        });
        return model;
    }
};

} // namespace

TEST(BrantleModelRules, TestReadsTypedTextAsALink)
{
    Desk d;
    // One typed text and the outcome the link tester should give for it.
    struct Case {
        std::string typed;
        std::optional<std::string> decided; ///< the decided link; none when the text gives no result
        // The raw value of the link's kind; it is left empty, and never checked, when no link
        // results.
        std::string kind;
    };
    // Surrounding whitespace is trimmed and a bare host gets https; "example.com:8080" stays as
    // typed, and its text before the colon becomes the kind; a scheme with no host, empty text or
    // a relative path gives nothing; non-ASCII bytes in a host come out percent-encoded byte by
    // byte.
    const std::vector<Case> cases{
        {"  example.com\n", "https://example.com", "web"},
        {"example.com:8080", "example.com:8080", "example.com"},
        {"mailto:x", "mailto:x", "mail"},
        {"https:", std::nullopt, ""},
        {"https:/only/a/path", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"/relative:path", std::nullopt, ""},
        // a single word is a host, as an intranet's are; text that could be no host's name is no link
        {"wiki", "https://wiki", "web"},
        {"wiki/page", "https://wiki/page", "web"},
        {"localhost", "https://localhost", "web"},
        {"localhost/a", "https://localhost/a", "web"},
        {"hello world", std::nullopt, ""},
        {"...", std::nullopt, ""},
        {"!?", std::nullopt, ""},
        {"b\xc3\xbc"
         "cher.example",
            "https://b%C3%BCcher.example",
            "web"},
        {"http://intranet/", "http://intranet/", "web"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // test returns an optional pair: the decision, whose url is the link it settled on, and
        // the explaining text, which must not be empty whenever there is a result.
        const auto result = d.model.choices().test(c.typed, Source{}, {});
        ASSERT_EQ(result.has_value(), c.decided.has_value());
        if (result) {
            EXPECT_EQ(result->first.url.absoluteString(), *c.decided);
            EXPECT_EQ(brantle::LinkKind::of(result->first.url).rawValue, c.kind);
            EXPECT_FALSE(result->second.empty());
        }
    }
    // Running the tester is only a dry run: the history, the hand-offs and the launcher must all
    // stay untouched.
    EXPECT_TRUE(d.model.history().entries.empty()) << "a test records nothing";
    EXPECT_TRUE(d.model.road().handOffs().entries().empty());
    EXPECT_TRUE(d.f.launcher.calls.empty());
}

// Pausing and tracking cleanup are both on, so the result shows which of them the tester applies.
TEST(BrantleModelRules, TestExplainsAPausedDecisionOfTheCleanedLink)
{
    Desk d;
    d.model.editSettings([](BrantleSettings &s) {
        s.paused = true;
        s.cleanTracking = true;
    });
    // utm_source is a tracking parameter, and id is an ordinary one that is left in.
    const auto result = d.model.choices().test("https://example.com/?utm_source=news&id=1", Source{}, {});
    ASSERT_TRUE(result.has_value());
    // The decision is still marked as paused, yet the checks below show that the link it carries
    // has already been cleaned.
    EXPECT_TRUE(std::holds_alternative<brantle::Why::Paused>(result->first.why.value));
    EXPECT_EQ(result->first.url.absoluteString().find("utm_source"), std::string::npos);
    // The explanation must be exactly what Words::why builds from the decision, the current rules
    // and a names snapshot, so any change to that wording shows up here too.
    EXPECT_EQ(result->second,
        brantle::Words::why(result->first.why,
            result->first.destination,
            d.model.settings().rules,
            d.model.choices().names()));
}

TEST(BrantleModelRules, ChooseRemembersTheSiteInANormalWindow)
{
    Desk d;
    // The size is taken first because Desk already stores settings, and only the growth matters.
    const std::size_t before = d.model.settings().rules.size();
    // The pick asks for a private window and for the site to be remembered.
    d.model.choices().choose(target("org.mozilla.firefox", "abc.work", true),
        pickerRequest("https://www.example.org/a"),
        true);

    const auto &rules = d.model.settings().rules;
    ASSERT_EQ(rules.size(), before + 1);
    // The host is stored without the www part, as a remembering pattern for the bare site.
    EXPECT_EQ(rules.back().hosts, std::vector<HostPattern>{HostPattern::remembering("example.org")});
    // The stored destination drops the private flag: later links go to the same profile in a
    // normal window.
    EXPECT_EQ(rules.back().destination, (Destination{Destination::Open{target("org.mozilla.firefox", "abc.work")}}));
    ASSERT_EQ(d.f.launcher.calls.size(), 1U);
    const auto &arguments = d.f.launcher.calls.front().arguments;
    EXPECT_EQ(arguments.back(), "https://www.example.org/a");
    // The launch for this one link still passes the private-window argument, with the link itself
    // as the last argument.
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "-private-window"), arguments.end())
        << "this link still opens in the private window";
    ASSERT_EQ(d.model.history().entries.size(), 1U);
    // The history entry points at the new rule by its id, and the changed settings are waiting to
    // be saved.
    EXPECT_EQ(d.model.history().entries.front().rememberedRule, rules.back().id);
    EXPECT_TRUE(d.model.savePending());
}

TEST(BrantleModelRules, ChooseRepointsTheSitesPlainRule)
{
    Desk d;
    // A plain site rule for the same host that points at another browser; it is switched off
    // before the pick.
    const Rule existing =
        brantle::test::siteRule("example.org", Destination{Destination::Open{target("org.chromium.Chromium")}});
    d.model.editSettings([&](BrantleSettings &s) {
        s.rules.push_back(existing);
        s.rules.back().on = false;
    });
    const std::size_t before = d.model.settings().rules.size();
    d.model.choices().choose(target("org.mozilla.firefox"), pickerRequest("https://example.org/"), true);

    const auto &rules = d.model.settings().rules;
    // No rule is added: the existing rule for the site is reused, keeps its id, is switched back
    // on and now points at the chosen browser.
    ASSERT_EQ(rules.size(), before);
    EXPECT_EQ(rules.back().id, existing.id);
    EXPECT_TRUE(rules.back().on);
    EXPECT_EQ(rules.back().destination, (Destination{Destination::Open{target("org.mozilla.firefox")}}));
    EXPECT_EQ(d.model.history().entries.front().rememberedRule, existing.id);
}

TEST(BrantleModelRules, ChooseOpensWithoutRememberingWhenNothingIsToBeRemembered)
{
    // remember is what the pick asks for, and stored is whether a rule should result; keepHistory
    // turns the history on or off.
    struct Case {
        const char *name;
        std::string link;
        bool remember;
        bool keepHistory;
        bool stored;
    };
    // A mail link never becomes a rule, even when asked; a web link becomes one only when asked;
    // with the history off the rule is still stored.
    const std::vector<Case> cases{
        {"mail link", "mailto:someone@example.org", true, true, false},
        {"not asked", "https://example.org/", false, true, false},
        {"history off: the rule is stored, nothing is marked", "https://example.org/", true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Desk for each case, so rules and launches from one case cannot leak into the
        // next.
        Desk d;
        d.model.editSettings([&](BrantleSettings &s) {
            s.keepHistory = c.keepHistory;
        });
        const auto rulesBefore = d.model.settings().rules;
        d.model.choices().choose(target("org.mozilla.firefox"), pickerRequest(c.link), c.remember);
        EXPECT_EQ(d.model.settings().rules.size(), rulesBefore.size() + (c.stored ? 1 : 0));
        EXPECT_EQ(d.f.launcher.calls.size(), 1U) << "the choice still opens";
        // No case may mark a history entry as the one that remembered a rule.
        for (const auto &entry : d.model.history().entries) {
            EXPECT_FALSE(entry.rememberedRule.has_value());
        }
        // The history gets its entry only when it is kept.
        EXPECT_EQ(d.model.history().entries.empty(), !c.keepHistory);
    }
}

TEST(BrantleModelRules, NewRuleChecksInOrderAndStoresNothingOnFailure)
{
    using E = BrantleIntentError;
    // error is the failure expected from newRule, or none when it should succeed; profileStored is
    // then the profile the new rule should carry.
    struct Case {
        const char *name;
        std::optional<std::string> site;
        std::optional<std::string> fromApp;
        std::string browser;
        std::optional<std::string> profile;
        std::optional<E::Case> error;
        std::optional<std::string> profileStored;
    };
    // The cases fix the order of the checks: the browser is checked first, then the profile
    // (trimmed, and named in the error with the app's display name), then the source app, then
    // whether anything is left to match, then whether the site is valid. Profiles match their name
    // in any case or their exact identifier, hidden ones too, and an empty profile stores none.
    const std::vector<Case> cases{
        {"unknown browser before an empty site", "", std::nullopt, "nope", std::nullopt, E::NoBrowser{}, {}},
        {"unknown profile",
            "example.org",
            std::nullopt,
            "org.mozilla.firefox",
            " Nope ",
            E::NoProfile{"Firefox", "Nope"},
            {}},
        {"unknown source app",
            "example.org",
            "Nowhere App",
            "org.mozilla.firefox",
            "work",
            E::NoApp{"Nowhere App"},
            {}},
        {"nothing to match", "  ", " ", "org.mozilla.firefox", std::nullopt, E::NothingToMatch{}, {}},
        {"not a site", "not a site!", std::nullopt, "org.mozilla.firefox", std::nullopt, E::NotASite{}, {}},
        {"profile name in another case", "example.org", std::nullopt, "org.mozilla.firefox", "WORK", {}, "abc.work"},
        {"profile identifier", "example.org", std::nullopt, "org.mozilla.firefox", "abc.work", {}, "abc.work"},
        {"hidden profile", "example.org", std::nullopt, "org.mozilla.firefox", "secret", {}, "def.secret"},
        {"source app by name", std::nullopt, "Thunderbird", "org.chromium.Chromium", "", {}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        const auto before = d.model.settings().rules;
        if (c.error) {
            // Failing cases must throw a BrantleIntentError; reaching the next line means newRule
            // returned.
            try {
                d.model.choices().newRule(c.site, c.fromApp, c.browser, c.profile);
                ADD_FAILURE() << "no error";
            } catch (const BrantleIntentError &error) {
                // Both the case carried by the error and its message text must match.
                EXPECT_EQ(error.value(), *c.error);
                EXPECT_STREQ(error.what(), BrantleIntentError::text(*c.error).c_str());
            }
            // A failure must leave the rules exactly as they were, so nothing half-made is stored.
            EXPECT_EQ(d.model.settings().rules, before);
            continue;
        }
        // newRule returns a sentence describing the new rule, built by Words::ruleSentence from
        // the stored rule and a names snapshot.
        const std::string sentence = d.model.choices().newRule(c.site, c.fromApp, c.browser, c.profile);
        const auto &rules = d.model.settings().rules;
        ASSERT_EQ(rules.size(), before.size() + 1);
        // The profile identifier is taken from the stored rule's target.
        EXPECT_EQ(rules.back().destination.target()->profile, c.profileStored);
        EXPECT_EQ(sentence, brantle::Words::ruleSentence(rules.back(), d.model.choices().names()));
    }
}

TEST(BrantleModelRules, ChoicesOfferProfilesForWebLinksOnly)
{
    Desk d;
    std::vector<std::string> web;
    // Web choices come back in label order: each browser on its own, then one entry per visible
    // profile; the hidden profile has none, and a browser with no stored profiles shows up only on
    // its own.
    for (const auto &choice : d.model.choices().choices(url("https://example.org"))) {
        web.push_back(choice.label());
    }
    EXPECT_EQ(web, (std::vector<std::string>{"Chromium", "Firefox", "Firefox, Work"}));

    std::vector<std::pair<std::string, std::optional<std::string>>> mail;
    // Mail choices carry no profile, and only the apps that handle mailto appear.
    for (const auto &choice : d.model.choices().choices(url("mailto:someone@example.org"))) {
        mail.emplace_back(choice.title, choice.target.profile);
    }
    EXPECT_EQ(mail,
        (std::vector<std::pair<std::string, std::optional<std::string>>>{{"Firefox", std::nullopt},
            {"Thunderbird", std::nullopt}}));

    // an application removed since the list was built is left out
    fs::remove(d.model.catalog().appURL("org.chromium.Chromium").value());
    EXPECT_EQ(d.model.choices().choices(url("https://example.org")).front().title, "Firefox");
}

TEST(BrantleModelRules, NamesAreASnapshotWithTheFirstNameOfARepeatedApp)
{
    Desk d;
    // Two apps share one identifier, and the snapshot below is taken while both are listed.
    d.model.setApps({{"org.mozilla.firefox", "First Fox", "/x"}, {"org.mozilla.firefox", "Second Fox", "/y"}});
    const auto names = d.model.choices().names();
    // Clearing the apps afterwards must not change the snapshot taken before.
    d.model.setApps({});

    struct Case {
        std::string id;
        std::string expected;
    };
    // The repeated identifier keeps its first name; the two browser identifiers that are no longer
    // listed still get names; an unknown identifier comes back as it is.
    const std::vector<Case> cases{
        {"org.mozilla.firefox", "First Fox"},
        {"org.chromium.Chromium", "Chromium"},
        {"com.google.Chrome", "Google Chrome"},
        {"unknown.app", "unknown.app"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(names.app(c.id), c.expected);
    }
    // A known profile gives its stored name, and an unknown one falls back to its identifier.
    EXPECT_EQ(names.profile("org.mozilla.firefox", "abc.work"), "Work");
    EXPECT_EQ(names.profile("org.mozilla.firefox", "other"), "other");
}

TEST(BrantleModelRules, MakeRuleDraftsAPickerRuleForTheSite)
{
    Desk d;
    // A reference to the fixture's counter, so every check reads how often settings were opened up
    // to that point.
    const int &opened = d.f.views.settingsOpened;
    // The model needs the views to open settings for a draft.
    d.model.setViews(&d.f.views);
    // One decision, with a web URL, is used for both entries, so only the entry's own link differs
    // between the two calls.
    const brantle::Decision decision{url("https://www.example.org/x"), Destination{}, brantle::Why{}};
    // The entry's link is a mail link: no draft is made and settings are not opened, even though
    // the decision's URL is a web link.
    d.model.choices().makeRule(brantle::LinkHistory::Entry({}, "mailto:someone@example.org", Source{}, decision));
    EXPECT_FALSE(d.model.draftRule().has_value());
    EXPECT_EQ(opened, 0);

    // The same call with a web link makes a draft and opens settings once.
    d.model.choices().makeRule(brantle::LinkHistory::Entry({}, "https://www.example.org/x", Source{}, decision));
    ASSERT_TRUE(d.model.draftRule().has_value());
    const Rule &draft = *d.model.draftRule();
    EXPECT_TRUE(draft.on);
    EXPECT_EQ(draft.kind, brantle::LinkKind::web());
    // As with a remembered pick, the www part is dropped; the pattern also covers subdomains, the
    // draft sends links to the picker, and it has no source apps.
    EXPECT_EQ(draft.hosts, std::vector<HostPattern>{HostPattern::remembering("example.org")});
    EXPECT_TRUE(draft.hosts.front().subdomains);
    EXPECT_EQ(draft.destination, Destination{Destination::Picker{}});
    EXPECT_TRUE(draft.sources.empty());
    EXPECT_EQ(opened, 1);
}
