// The road of one link through the model, over fake desktop services: decision, hand-off, history, the debug link
// log, and what follows a failed hand-off.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QClipboard>
#include <QGuiApplication>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/Opener.h"
#include "Brantle/tests/ModelFixture.h"
#include "Brantle/tray/HistoryRow.h"
#include "BrantleCore/Words.h"
#include "GantrixKit/Log.h"

using namespace brantle;
using brantle::test::ModelFixture;
using brantle::test::siteRule;
using brantle::test::url;
using testsupport::FakeLauncher;
namespace fs = std::filesystem;

namespace
{

// Drives one link at a time through the model's road over the fixture's fake launcher, registry
// and views, then checks what each stage left behind: the launcher calls, the history entry, the
// hand-off list, and the "link" and "handed" events in the debug log file. A Road builds a fresh
// model per case with three fake browser apps and a web fallback, and route() runs before handle()
// so rules and fallback are in place. Hand-offs stay pending until the test calls finish() or
// endScript(), so the tests see the state both before and after the browser answers, and they
// choose what each answer is in order to steer what follows a failure.
const Target chrome{"com.google.Chrome", std::nullopt, false, false};
const Target firefox{"org.mozilla.firefox", std::nullopt, false, false};
const Target safari{"com.apple.Safari", std::nullopt, false, false};

// Takes the target by value and replaces only the profile and the two flags, keeping its app;
// with(chrome, "Profile 1") is the chrome app in Profile 1, not private and brought to the front.
Target with(Target target, std::optional<std::string> profile, bool privateWindow = false, bool background = false)
{
    target.profile = std::move(profile);
    target.privateWindow = privateWindow;
    target.background = background;
    return target;
}

Request fromMail(const std::string &link)
{
    // Every request built here comes from the app id org.example.Mail with no keys held, which is
    // why the link event's source reads org.example.Mail.
    return Request{url(link), Source{Source::App{"org.example.Mail"}}, Keys{}};
}

Destination openIn(const Target &target)
{
    return Destination{Destination::Open{target}};
}

DebugOptions logTo(const fs::path &file)
{
    // Only the log file is set; Road::events reads the link events back from this file.
    DebugOptions options;
    options.logFile = file;
    return options;
}

// A model over three fake browsers, logging links to a file, with one rule and a web fallback.
struct Road {
    // Members initialise in declaration order, so the fixture exists before logFile uses its home
    // folder, and the three apps are registered before makeModel builds the model.
    ModelFixture f;
    fs::path logFile = f.home() / "links.jsonl";
    std::string chromeFile = f.addApp("google-chrome", "Chrome").path;
    std::string firefoxFile = f.addApp("firefox", "Firefox").path;
    std::string safariFile = f.addApp("com.apple.Safari", "Safari").path;
    BrantleModel &model = f.makeModel(logTo(logFile));

    // Replaces the rule list as a whole and sets the web fallback, or removes it when given
    // nullopt; the default Fallback{false, firefox} sends a link that no rule matches to the
    // firefox target.
    void route(std::vector<Rule> rules, std::optional<Fallback> web = Fallback{false, firefox})
    {
        model.editSettings([&](BrantleSettings &s) {
            s.rules = std::move(rules);
            if (web) {
                s.fallbacks["web"] = *web;
            } else {
                s.fallbacks.erase("web");
            }
        });
    }

    // Filters the debug log file down to the events of one kind, "link" or "handed" in these
    // tests.
    std::vector<nlohmann::json> events(const std::string &kind) const { return test::linkLogEvents(logFile, kind); }

    // The launcher's requests as "open|launch|script <desktop file or script> <arguments...>".
    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        // Each recorded call becomes one string. Only the app's file name is kept, so a desktop
        // file path shrinks to google-chrome.desktop, and arguments are joined by single spaces,
        // so "--profile-directory=Profile 1" reads the same as two separate arguments.
        for (const FakeLauncher::Call &call : f.launcher.calls) {
            std::string text = call.kind == FakeLauncher::Call::Kind::open ? "open"
                : call.kind == FakeLauncher::Call::Kind::launch            ? "launch"
                                                                           : "script";
            text += " " + fs::path(call.app).filename().string();
            for (const std::string &argument : call.arguments) {
                text += " " + argument;
            }
            out.push_back(text);
        }
        return out;
    }
};

// Collects this program's recent log messages in the links category that begin with "hand-off to
// ", in the order recentEntries returns them; tests clear the recent log first so that only their
// own failures show up.
std::vector<std::string> failureLines()
{
    std::vector<std::string> lines;
    for (const auto &entry : gantrix::Log::recentEntries(std::string(ModelFixture::selfID))) {
        if (entry.category == "links" && entry.message.starts_with("hand-off to ")) {
            lines.push_back(entry.message);
        }
    }
    return lines;
}

// nlohmann::json keeps object members in a sorted map by default, so the keys come out in
// alphabetical order, which is why every expected key list is sorted rather than in the order the
// fields were written.
std::vector<std::string> keysOf(const nlohmann::json &event)
{
    std::vector<std::string> keys;
    for (const auto &[key, value] : event.items()) {
        keys.push_back(key);
    }
    return keys;
}

} // namespace

TEST(BrantleModelLinks, HandsARuleTargetOverAndRecordsIt)
{
    struct Case {
        std::string name;
        Target target;
        std::string call;
        bool activate;
    };
    const std::vector<Case> cases{
        {"plain", chrome, "open google-chrome.desktop https://site.test/a?id=1", true},
        {"behind other windows",
            with(chrome, std::nullopt, false, true),
            "open google-chrome.desktop https://site.test/a?id=1",
            false},
        {"profile",
            with(chrome, "Profile 1"),
            "launch google-chrome.desktop --profile-directory=Profile 1 https://site.test/a?id=1",
            true},
        {"private window",
            with(firefox, std::nullopt, true),
            "launch firefox.desktop -private-window https://site.test/a?id=1",
            true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Road road;
        const Rule rule = siteRule("site.test", openIn(c.target));
        road.route({rule});
        road.model.editSettings([](BrantleSettings &s) {
            s.cleanTracking = true;
        });
        const Request request = fromMail("https://site.test/a?utm_source=news&id=1");
        // false marks the link as not cold; the hand-off then stays pending in the fake launcher
        // until finish() is called below.
        road.model.road().handle(request, false, gantrix::uptimeSeconds());

        EXPECT_EQ(road.calls(), std::vector<std::string>{c.call});
        ASSERT_EQ(road.f.launcher.calls.size(), 1U);
        EXPECT_EQ(road.f.launcher.calls.front().activate, c.activate);

        // recorded as soon as the hand-off started, before the browser answered
        ASSERT_EQ(road.model.history().entries.size(), 1U);
        const LinkHistory::Entry &entry = road.model.history().entries.front();
        EXPECT_EQ(entry.link, "https://site.test/a?utm_source=news&id=1");
        EXPECT_EQ(entry.source, request.source);
        EXPECT_EQ(entry.decision.destination, openIn(c.target));
        EXPECT_EQ(entry.decision.why, Why{Why::Rule{rule.id}});
        // One hand-off is registered for the target's app while the launcher has not answered yet.
        ASSERT_EQ(road.model.road().handOffs().entries().size(), 1U);
        EXPECT_EQ(road.model.road().handOffs().entries().front().app, c.target.app);

        const auto links = road.events("link");
        ASSERT_EQ(links.size(), 1U);
        const nlohmann::json &link = links.front();
        // This is the full key set for a rule-driven link event; a cold key is added only for cold
        // links, and a picker decision leaves out handOffMs and profile.
        EXPECT_EQ(keysOf(link),
            (std::vector<std::string>{"app",
                "decideMs",
                "event",
                "handOffMs",
                "link",
                "opened",
                "private",
                "profile",
                "source",
                "why"}));
        EXPECT_EQ(link.at("link"), "https://site.test/a?utm_source=news&id=1");
        EXPECT_EQ(link.at("opened"), "https://site.test/a?id=1");
        EXPECT_EQ(link.at("source"), "org.example.Mail");
        EXPECT_EQ(link.at("why"), "rule(" + rule.id.text() + ")");
        EXPECT_EQ(link.at("app"), c.target.app);
        // A target with no profile is logged with an empty profile string, so the key is still
        // present.
        EXPECT_EQ(link.at("profile"), c.target.profile.value_or(""));
        EXPECT_EQ(link.at("private"), c.target.privateWindow);
        // The hand-off time is taken after the decision, so the test expects handOffMs to be at
        // least decideMs.
        EXPECT_GE(link.at("handOffMs").get<double>(), link.at("decideMs").get<double>());
        // No handed event exists until the launcher answers.
        EXPECT_TRUE(road.events("handed").empty());

        // finish() with no error reports success, and only then is the handed event written, with
        // an empty error and the cleaned link.
        road.f.launcher.finish();
        const auto handed = road.events("handed");
        ASSERT_EQ(handed.size(), 1U);
        EXPECT_EQ(keysOf(handed.front()), (std::vector<std::string>{"app", "error", "event", "link", "ms"}));
        EXPECT_EQ(handed.front().at("app"), c.target.app);
        EXPECT_EQ(handed.front().at("link"), "https://site.test/a?id=1");
        EXPECT_EQ(handed.front().at("error"), "");
        EXPECT_EQ(road.calls().size(), 1U) << "a good hand-off has no follow-up";
    }
}

// With no rules and Fallback{true, nullopt}, the link is decided for the picker. With views set,
// the picker is shown with the request, its url and the same choices the model lists for that url.
// Without views nothing is shown, yet the history entry and the "link" event (app "picker", no
// handOffMs, no profile) are written either way, and nothing reaches the launcher.
TEST(BrantleModelLinks, PickerDecisionShowsThePickerWhenItCanAndAlwaysRecords)
{
    for (const bool callback : {true, false}) {
        SCOPED_TRACE(callback ? "picker set" : "no picker yet");
        Road road;
        road.route({}, Fallback{true, std::nullopt});
        // This is a reference into the fake views' list, so it also sees pickers that are added
        // after setViews.
        const std::vector<PickerRequest> &shown = road.f.views.pickers;
        if (callback) {
            road.model.setViews(&road.f.views);
        }
        const Request request = fromMail("https://nowhere.test/");
        road.model.road().handle(request, false, gantrix::uptimeSeconds());

        EXPECT_TRUE(road.f.launcher.calls.empty());
        EXPECT_TRUE(road.model.road().handOffs().entries().empty());
        ASSERT_EQ(road.model.history().entries.size(), 1U);
        EXPECT_EQ(road.model.history().entries.front().decision.destination, Destination{Destination::Picker{}});
        const auto links = road.events("link");
        ASSERT_EQ(links.size(), 1U);
        EXPECT_EQ(links.front().at("app"), "picker");
        EXPECT_FALSE(links.front().contains("handOffMs"));
        EXPECT_FALSE(links.front().contains("profile"));
        if (callback) {
            ASSERT_EQ(shown.size(), 1U);
            EXPECT_EQ(shown.front().request, request);
            EXPECT_EQ(shown.front().url.absoluteString(), "https://nowhere.test/");
            EXPECT_EQ(shown.front().choices, road.model.choices().choices(request.url));
            EXPECT_FALSE(shown.front().choices.empty());
        }
    }
}

// One road serves the whole sequence. An unnamed sender raises the picker, the pick of firefox is
// delivered, and the same link then returns either from firefox itself or from an unnamed sender.
// In both cases the model decides Nowhere with Why::Bounced naming firefox, shows no picker and
// starts no launch, so the link does not go round again. The same link coming from the mail app
// counts as a new click and raises the picker a second time.
TEST(BrantleModelLinks, ALinkSentBackByItsAppOrAnUnnamedSenderEndsNowhereWhenOnlyThatAppIsLeft)
{
    Road road;
    // asked in the picker; Firefox, the previous default, is the fallback and the safety net
    road.route({}, Fallback{true, firefox});
    road.model.editSettings([](BrantleSettings &s) {
        s.previousHandlers["web"] = firefox.app;
    });
    road.model.setViews(&road.f.views);
    const gantrix::Url link = url("https://example.org/same");
    const auto handle = [&](Source source) {
        road.model.road().handle(Request{link, std::move(source), Keys{}}, false, gantrix::uptimeSeconds());
    };

    handle(Source{});
    ASSERT_EQ(road.f.views.pickers.size(), 1U);
    const double at = gantrix::uptimeSeconds();
    // deliver() takes the place of the picker's answer: a Picked decision to open in firefox,
    // passing the same time for both time arguments, which gives exactly one launcher call.
    road.model.road().deliver(Decision{link, openIn(firefox), Why{Why::Picked{}}}, Request{link, Source{}, {}}, at, at);
    ASSERT_EQ(road.f.launcher.calls.size(), 1U);

    // back at once from Firefox itself, or from a sender nobody could name (a sandboxed browser): no picker, no loop
    for (const Source &sender : {Source{Source::App{firefox.app}}, Source{}}) {
        handle(sender);
        EXPECT_EQ(road.f.views.pickers.size(), 1U);
        EXPECT_EQ(road.f.launcher.calls.size(), 1U);
        // The history's front entry is the newest, so each pass checks the decision just made for
        // the returning link.
        const LinkHistory::Entry &row = road.model.history().entries.front();
        EXPECT_EQ(row.decision, (Decision{link, Destination{Destination::Nowhere{}}, Why{Why::Bounced{firefox.app}}}));
        EXPECT_EQ(HistoryRow::whyLine(row, road.model.settings().rules, road.model.choices().names()),
            "No app but Brantle can open it, so it wasn't opened");
    }

    // from another application it is a new click, asked about again
    handle(Source{Source::App{"org.example.Mail"}});
    EXPECT_EQ(road.f.views.pickers.size(), 2U);
}

// Only the link handled with cold set to true gets "cold": true; the next link's event has no cold
// key at all, rather than false. With no rules, the why is "fallback".
TEST(BrantleModelLinks, ColdMarksOnlyItsOwnLinkEvent)
{
    Road road;
    road.route({});
    road.model.road().handle(fromMail("https://first.test/"), true, gantrix::uptimeSeconds());
    road.model.road().handle(fromMail("https://second.test/"), false, gantrix::uptimeSeconds());

    const auto links = road.events("link");
    ASSERT_EQ(links.size(), 2U);
    EXPECT_EQ(links[0].at("cold"), true);
    EXPECT_EQ(links[0].at("why"), "fallback");
    EXPECT_FALSE(links[1].contains("cold"));
}

TEST(BrantleModelLinks, FailedHandOffIsRetriedOrDecidedAgainWithoutRules)
{
    struct Case {
        std::string name;
        Target target;
        std::optional<Fallback> web;
        std::optional<std::string> safetyNet;
        std::vector<std::optional<gantrix::Error>> answers;
        std::vector<std::string> calls;
        bool chromeGone = false;
        bool leftUnopened = false;
    };
    // Every refused answer carries this error; a nullopt answer counts as success.
    const gantrix::Error refused{gantrix::ErrorKind::platform, "Failed to execute child process"};
    const std::string link = "https://site.test/";
    const std::vector<Case> cases{
        {"app gone at hand-off",
            chrome,
            Fallback{false, firefox},
            std::nullopt,
            {},
            {"open firefox.desktop " + link},
            true},
        {"browser profile is not retried plainly",
            with(chrome, "Profile 1"),
            Fallback{false, firefox},
            std::nullopt,
            {refused},
            {"launch google-chrome.desktop --profile-directory=Profile 1 " + link, "open firefox.desktop " + link}},
        // the menu route needs a grant this desktop never gives, so the plain retry takes over
        {"menu-route profile retried plainly",
            with(safari, "Work"),
            Fallback{false, firefox},
            std::nullopt,
            {std::nullopt},
            {"open com.apple.Safari.desktop " + link}},
        {"plain retry fails as well",
            with(safari, std::nullopt, true),
            Fallback{false, firefox},
            std::nullopt,
            {refused},
            {"open com.apple.Safari.desktop " + link, "open firefox.desktop " + link}},
        {"fallback is the failed app: safety net",
            with(chrome, "Profile 1"),
            Fallback{false, chrome},
            firefox.app,
            {refused},
            {"launch google-chrome.desktop --profile-directory=Profile 1 " + link, "open firefox.desktop " + link}},
        {"fallback and safety net are the failed app: nowhere",
            with(chrome, "Profile 1"),
            Fallback{false, chrome},
            chrome.app,
            {refused},
            {"launch google-chrome.desktop --profile-directory=Profile 1 " + link},
            false,
            true},
        {"picker fallback is switched off",
            with(chrome, "Profile 1"),
            Fallback{true, std::nullopt},
            firefox.app,
            {refused},
            {"launch google-chrome.desktop --profile-directory=Profile 1 " + link, "open firefox.desktop " + link}},
        {"failed fallback is not followed up",
            with(chrome, "Profile 1"),
            Fallback{false, firefox},
            std::nullopt,
            {refused, refused},
            {"launch google-chrome.desktop --profile-directory=Profile 1 " + link, "open firefox.desktop " + link}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Road road;
        const Rule rule = siteRule("site.test", openIn(c.target));
        road.route({rule}, c.web);
        if (c.safetyNet) {
            // the browser web links had before is their safety net
            road.model.editSettings([&c](BrantleSettings &s) {
                s.previousHandlers["web"] = *c.safetyNet;
            });
        }
        if (c.chromeGone) {
            // Erases the first entry in the fake registry's apps; with that removed, the case
            // expects no launch for the chrome target and a direct open of the firefox fallback.
            road.f.registry.apps.erase(road.f.registry.apps.begin());
        }
        // Clears the recent log so that failureLines and the search for the left-unopened message
        // see only this case's messages.
        gantrix::Log::clearRecent();
        road.model.road().handle(fromMail(link), false, gantrix::uptimeSeconds());
        for (const auto &answer : c.answers) {
            road.f.launcher.finish(answer);
        }
        EXPECT_EQ(road.calls(), c.calls);
        // After all the listed answers, at most one hand-off is still waiting.
        EXPECT_TRUE(road.f.launcher.pending.size() <= 1U);

        // the first failure is logged with its target; the history keeps the first decision only
        ASSERT_FALSE(failureLines().empty());
        EXPECT_TRUE(failureLines().front().starts_with("hand-off to " + c.target.app + " failed: "));
        // a link nothing else opens is said to be left so, as the failure of the one application there was for it
        bool saidLeft = false;
        for (const auto &entry : gantrix::Log::recentEntries(std::string(ModelFixture::selfID))) {
            saidLeft = saidLeft
                || entry.message
                    == "no application is left to open the link after " + c.target.app + " failed; it was not opened";
        }
        EXPECT_EQ(saidLeft, c.leftUnopened);
        // However many follow-ups ran, the history holds one entry with the rule decision, one
        // hand-off is registered and one link event is written.
        ASSERT_EQ(road.model.history().entries.size(), 1U);
        EXPECT_EQ(road.model.history().entries.front().decision.why, Why{Why::Rule{rule.id}});
        EXPECT_EQ(road.model.road().handOffs().entries().size(), 1U);
        EXPECT_EQ(road.events("link").size(), 1U);
        EXPECT_EQ(road.model.settings().rules, std::vector<Rule>{rule}) << "the second decision changes no setting";
    }
}

// A script destination runs route.sh and is given the link text unchanged, quotes and semicolon
// included. endScript(true) ends it with exit 0 and nothing follows. endScript(false) makes the
// model decide again without rules, so the default web fallback opens the same link in firefox.
// The link event's app names the script as "script:" followed by its path.
TEST(BrantleModelLinks, FailedScriptIsDecidedAgainAndGoodOneIsNot)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "exit 0" : "exit 1");
        Road road;
        road.route({siteRule("site.test", Destination{Destination::Script{"/home/u/bin/route.sh"}})});
        road.model.road().handle(fromMail("https://site.test/x;$(id)?q='v'"), false, gantrix::uptimeSeconds());
        road.f.launcher.endScript(ok);
        std::vector<std::string> expected{"script route.sh https://site.test/x;$(id)?q='v'"};
        if (!ok) {
            expected.push_back("open firefox.desktop https://site.test/x;$(id)?q='v'");
        }
        EXPECT_EQ(road.calls(), expected);
        EXPECT_EQ(road.events("link").front().at("app"), "script:/home/u/bin/route.sh");
    }
}

// The history is set to one old entry before keepHistory changes. Handling a new link with
// keepHistory on leaves two entries, with the new one at the front; with it off, the history is
// emptied entirely, the old entry included.
TEST(BrantleModelLinks, KeepHistoryOffClearsItOnEveryLink)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        Road road;
        road.route({});
        road.model.setHistory(LinkHistory{{LinkHistory::Entry({}, "https://old.test/", Source{}, Decision{})}});
        road.model.editSettings([&](BrantleSettings &s) {
            s.keepHistory = keep;
        });
        road.model.road().handle(fromMail("https://new.test/"), false, gantrix::uptimeSeconds());
        ASSERT_EQ(road.model.history().entries.size(), keep ? 2U : 0U);
        if (keep) {
            EXPECT_EQ(road.model.history().entries.front().link, "https://new.test/");
        }
    }
}

// Each case leaves the Nowhere destination: there is no web or file fallback and, once the schemes
// are cleared and the catalog refreshed, no safety net either. A file URL is then opened with the
// handler the fake registry lists for its path, unless that handler is com.gantrix.Brantle, in
// which case nothing is launched. A web link is not opened at all. The link event's app is
// "nowhere" in all three cases.
TEST(BrantleModelLinks, NowhereOpensOnlyFilesAndNeverWithItself)
{
    struct Case {
        std::string name;
        std::string link;
        std::string handler;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases{
        {"file with its viewer",
            "file:///home/u/report.pdf",
            "org.example.Viewer",
            {"open org.example.Viewer.desktop file:///home/u/report.pdf"}},
        {"file whose handler is this program", "file:///home/u/page.html", "com.gantrix.Brantle", {}},
        {"web link", "https://nowhere.test/", "org.example.Viewer", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Road road;
        road.f.addApp(c.handler, "Handler", {});
        // The fake registry maps the file's path to the desktop file of the case's handler.
        road.f.registry.files[url(c.link).path()] = {c.handler + ".desktop"};
        road.route({}, Fallback{false, std::nullopt});
        road.model.editSettings([](BrantleSettings &s) {
            s.fallbacks["file"] = Fallback{false, std::nullopt};
        });
        // no application is left to open links of a kind, so no kind has a safety net either
        road.f.registry.schemes.clear();
        // The catalog reads the registry again, so the cleared schemes take effect before the link
        // is handled.
        road.model.catalog().refreshApps();
        road.model.road().handle(Request{url(c.link), Source{}, Keys{}}, false, gantrix::uptimeSeconds());
        EXPECT_EQ(road.calls(), c.calls);
        EXPECT_EQ(road.events("link").front().at("app"), "nowhere");
    }
}

// Clipboard text is trimmed of surrounding spaces, tabs and line ends and keeps its letter case.
// The accepted cases are https, uppercase HTTP and mailto; ftp, multi-line text and empty text are
// not opened. The callback runs in every case: with an empty string when the link was handled, and
// with the not-opened words otherwise, where empty text has its own words. Text that is refused
// beeps once and writes no history entry and no log event.
TEST(BrantleModelLinks, ClipboardLinkIsTrimmedElseOnlyBeeps)
{
    struct Case {
        std::string text;
        std::optional<std::string> link;
        // what the caller hears when there is no link
        std::string notOpened;
    };
    const std::vector<Case> cases{
        {"  https://x.test/\n", "https://x.test/", {}},
        {"\tHTTP://Example.TEST/a\r\n", "HTTP://Example.TEST/a", {}},
        {"mailto:someone@x.test", "mailto:someone@x.test", {}},
        {"ftp://x.test/file", std::nullopt, Words::notOpenedClipboardNoLink()},
        {" plain words\nand more", std::nullopt, Words::notOpenedClipboardNoLink()},
        {"", std::nullopt, Words::notOpenedClipboardEmpty()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Road road;
        road.route({});
        QGuiApplication::clipboard()->setText(QString::fromStdString(c.text));
        std::optional<std::string> heard;
        road.model.road().openClipboard({}, [&heard](const std::string &notOpened) {
            heard = notOpened;
        });
        EXPECT_EQ(heard, c.link ? std::string() : c.notOpened);
        EXPECT_EQ(road.f.recorded->beeps, c.link ? 0 : 1);
        if (c.link) {
            ASSERT_EQ(road.model.history().entries.size(), 1U);
            const LinkHistory::Entry &entry = road.model.history().entries.front();
            EXPECT_EQ(entry.source, Source{Source::Clipboard{}});
            EXPECT_EQ(entry.link, *c.link);
            EXPECT_EQ(road.events("link").front().at("source"), "clipboard");
        } else {
            // a beep and nothing else: no history line, no event
            EXPECT_TRUE(road.model.history().entries.empty());
            // The log file reads back as empty text, so no event of any kind was written.
            EXPECT_EQ(ModelFixture::readFile(road.logFile), "");
        }
    }
}

// The hand-off is still pending when the fixture drops the model. finish() with an error still
// returns true from the fake launcher, yet no fallback launch follows and no handed event is
// written: a late answer is ignored once the model is gone.
TEST(BrantleModelLinks, HandOffEndingAfterTheModelIsGoneIsIgnored)
{
    Road road;
    road.route({siteRule("site.test", openIn(with(chrome, "Profile 1")))});
    road.model.road().handle(fromMail("https://site.test/"), false, gantrix::uptimeSeconds());
    road.f.dropModel();
    EXPECT_TRUE(road.f.launcher.finish(gantrix::Error{gantrix::ErrorKind::platform, "gone"}));
    EXPECT_EQ(road.f.launcher.calls.size(), 1U) << "no fallback without the model";
    EXPECT_TRUE(road.events("handed").empty());
}
