// The default-browser role of the model: reading who handles web links, taking kinds over and giving them back.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "Brantle/pieces/Placeholders.h"
#include "Brantle/tests/AppTestSupport.h"
#include "Brantle/tests/ModelFixture.h"
#include "GantrixKit/Log.h"

// Brantle/Resources/com.gantrix.Brantle.desktop, compiled in: the entry installs and Make Default write.
extern const char *const brantleDesktopEntry;

using namespace brantle;
using brantle::apptest::Calls;
using brantle::test::ModelFixture;

namespace
{

// The desktop-entry name of this program; the fake registry's defaults hold entry names, so a
// scheme set to this value means this application handles it.
constexpr const char *self = "com.gantrix.Brantle.desktop";

// A fake desktop with this program, two browsers and two mail programs installed; its handler changes are
// recorded and applied.
class DefaultBrowserRole : public ::testing::Test
{
protected:
    DefaultBrowserRole()
    {
        // This program declares all four schemes, so it can hold web, mail and tel. Fast is added
        // before Slow, and a later test expects Fast Browser as the first other browser.
        own = fx.addApp(ModelFixture::selfID, "Brantle", {"http", "https", "mailto", "tel"}).path;
        fast = fx.addApp("org.example.Fast", "Fast Browser").path;
        slow = fx.addApp("org.example.Slow", "Slow Browser").path;
        fx.addApp("org.example.Mail", "Mail", {"mailto"});
        fx.addApp("org.example.Post", "Post", {"mailto"});
        // Fast holds both web schemes before the model exists, so the model's first reading finds
        // another browser.
        setDefaults("org.example.Fast.desktop", "org.example.Fast.desktop");
    }

    // Builds the model only on first use, so a test can change the registry before the model's
    // first reading, as the give-back tests do with setDefaults(self, self). The m_made flag keeps
    // makeModel and setViews to one call per fixture.
    BrantleModel &model()
    {
        if (!m_made) {
            m_made = true;
            BrantleModel &made = fx.makeModel({}, apptest::recordingCalls(calls, fx));
            made.setViews(&fx.views);
        }
        return fx.model();
    }

    // Changes only the fake registry. The model sees the new values at its construction or at the
    // next refreshDefaultStatus.
    void setDefaults(const std::string &http, const std::string &https)
    {
        fx.registry.defaults["http"] = http;
        fx.registry.defaults["https"] = https;
    }

    ModelFixture fx;
    // Shared with the recording desktop services. The tests steer them through holdAnswers and
    // refuseWith, and read what they did in setHandler, held, setLogin and quits.
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    std::string own;
    std::string fast;
    std::string slow;

private:
    bool m_made = false;
};

} // namespace

TEST_F(DefaultBrowserRole, PublishesChangesAndReportsALostRoleOnce)
{
    BrantleModel &m = model();
    int published = 0;
    // Counts every statusChanged signal, so each step can check whether a new reading was
    // published.
    QObject::connect(&m, &BrantleModel::statusChanged, [&] {
        ++published;
    });
    struct Step {
        const char *label;
        std::string http;
        std::string https;
        bool noticeWanted;
        bool givingBack;
        int published;
        int notices;
    };
    // the first reading (at construction) found another browser: no notice then
    const std::vector<Step> steps{
        {"unchanged: nothing published", "org.example.Fast.desktop", "org.example.Fast.desktop", true, false, 0, 0},
        {"http only: not the default browser", self, "org.example.Fast.desktop", true, false, 1, 0},
        {"both: default", self, self, true, false, 1, 0},
        {"taken away: notice", "org.example.Slow.desktop", self, true, false, 1, 1},
        {"still away: no second notice", "org.example.Slow.desktop", "org.example.Slow.desktop", true, false, 1, 0},
        {"default again", self, self, true, false, 1, 0},
        {"taken while giving back: silent", "org.example.Slow.desktop", self, true, true, 1, 0},
        {"default again", self, self, true, false, 1, 0},
        {"taken with the notice off: silent", "org.example.Fast.desktop", self, false, false, 1, 0},
    };
    // Each step is traced from the step before it. For example, after "both: default", a reading
    // with http set to Slow and https still ours counts as losing the role and gives one notice.
    // The next reading, with Slow on both schemes, gives no second notice. "http only" publishes
    // but is not the default, because both web schemes must be held.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.label);
        m.editSettings([&step](BrantleSettings &settings) {
            settings.noticeLostDefault = step.noticeWanted;
        });
        // Only the giving-back step holds answers, so the reading below arrives while the
        // hand-back is still open.
        if (step.givingBack) {
            // answers are held, so the hand-back is still under way while the reading below comes in
            calls->holdAnswers = true;
            m.role().giveBackWeb();
        }
        ASSERT_EQ(m.role().givingBack(), step.givingBack);
        // Counters are reset just before the reading, so the expectations count only what this
        // step's refresh caused.
        published = 0;
        fx.views.lostDefaults = 0;
        setDefaults(step.http, step.https);
        m.role().refreshDefaultStatus();
        EXPECT_EQ(published, step.published);
        EXPECT_EQ(fx.views.lostDefaults, step.notices);
        // std::exchange empties the held list before any answer runs. Each step therefore starts
        // with no hand-back pending, and the answers run over a list nothing else can change.
        calls->holdAnswers = false;
        for (const auto &answer : std::exchange(calls->held, {})) {
            answer();
        }
    }
}

TEST_F(DefaultBrowserRole, PretendedDefaultReplacesTheReading)
{
    for (const bool pretend : {true, false}) {
        SCOPED_TRACE(pretend);
        // A fresh fixture with no apps installed. Pretending reports ModelFixture::selfID for both
        // schemes, and not pretending reports none.
        ModelFixture other;
        DebugOptions debug;
        debug.pretendDefault = pretend;
        BrantleModel &m = other.makeModel(debug);
        // pretending another browser is the default never names one that isn't installed
        const std::optional<std::string> expected =
            pretend ? std::optional<std::string>(ModelFixture::selfID) : std::nullopt;
        EXPECT_EQ(m.status().http, expected);
        EXPECT_EQ(m.status().https, expected);
    }
}

TEST_F(DefaultBrowserRole, MakeDefaultRemembersTheBrowserItReplaces)
{
    struct Case {
        const char *label;
        std::string http;
        std::string https;
        std::optional<std::string> remembered;
    };
    // The remembered app is the entry name without its ".desktop" suffix. When only https belongs
    // to another browser, that browser is the one remembered. When this app already holds both
    // schemes, the stored "web" memory is left untouched.
    const std::vector<Case> cases{
        {"another browser", "org.example.Slow.desktop", "org.example.Slow.desktop", "org.example.Slow"},
        {"https still another browser", self, "org.example.Fast.desktop", "org.example.Fast"},
        {"already the default: kept as it was", self, self, "org.example.Earlier"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ModelFixture other;
        other.addApp(ModelFixture::selfID, "Brantle");
        other.addApp("org.example.Fast", "Fast Browser");
        other.addApp("org.example.Slow", "Slow Browser");
        other.registry.defaults = {{"http", c.http}, {"https", c.https}};
        auto recorded = std::make_shared<Calls>();
        BrantleModel &m = other.makeModel({}, apptest::recordingCalls(recorded, other));
        m.editSettings([](BrantleSettings &settings) {
            settings.previousHandlers["web"] = "org.example.Earlier";
        });
        m.role().makeDefault();
        EXPECT_EQ(m.settings().previousHandlers.at("web"), c.remembered);
        // Both schemes are always set, http before https, even when this app already held them.
        ASSERT_EQ(recorded->setHandler.size(), 2U);
        EXPECT_EQ(recorded->setHandler[0].second, "http");
        EXPECT_EQ(recorded->setHandler[1].second, "https");
        EXPECT_TRUE(m.status().isBrantle());
    }
}

TEST_F(DefaultBrowserRole, SchemesAreAskedOneAfterTheOtherAndRefusalsLogged)
{
    BrantleModel &m = model();
    calls->holdAnswers = true;
    m.role().makeDefault();
    // https waits for the answer about http
    ASSERT_EQ(calls->setHandler.size(), 1U);
    EXPECT_EQ(calls->setHandler[0], std::make_pair(own, std::string("http")));
    calls->held.front()();
    ASSERT_EQ(calls->setHandler.size(), 2U);
    EXPECT_EQ(calls->setHandler[1].second, "https");
    // the next change starts once this one is answered
    calls->held.back()();

    // Clears earlier log entries, so only the errors of the refused run are collected.
    gantrix::Log::clearRecent();
    calls->holdAnswers = false;
    calls->setHandler.clear();
    calls->refuseWith = "a test run";
    m.role().makeDefault();
    // a refusal does not stop the chain: both schemes are asked
    EXPECT_EQ(calls->setHandler.size(), 2U);
    std::vector<std::string> lines;
    for (const auto &entry : gantrix::Log::recentEntries(ModelFixture::selfID)) {
        if (entry.level == gantrix::Log::Level::error) {
            lines.push_back(entry.message);
        }
    }
    EXPECT_EQ(lines,
        (std::vector<std::string>{"default for http: not asked: a test run never changes a default app",
            "default for https: not asked: a test run never changes a default app"}));
}

TEST_F(DefaultBrowserRole, TakesOverAndGivesBackOtherKinds)
{
    fx.registry.defaults["mailto"] = "org.example.Post.desktop";
    BrantleModel &m = model();
    // Taking mail over stores the handler it replaces; the store reads "org.example.Post" because
    // the registry's default was "org.example.Post.desktop". The window then names that handler by
    // its display name.
    m.role().takeOver(LinkKind::mail());
    EXPECT_EQ(m.settings().previousHandlers.at("mail"), "org.example.Post");
    EXPECT_EQ(m.role().currentHandler(LinkKind::mail()), ModelFixture::selfID);
    EXPECT_EQ(m.role().giveBackName(LinkKind::mail()), "Post");

    // the kinds without a scheme cannot be taken
    calls->setHandler.clear();
    // A kind without a scheme makes no handler call, and its give-back name is the generic
    // wording.
    m.role().takeOver(LinkKind::file());
    EXPECT_TRUE(calls->setHandler.empty());
    EXPECT_EQ(m.role().giveBackName(LinkKind::file()), "the app it had before");

    bool done = false;
    // Answers are not held here, so the completion has already run when giveBack returns.
    m.role().giveBack(LinkKind::mail(), [&] {
        done = true;
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(m.role().currentHandler(LinkKind::mail()), "org.example.Post");
    // giving back keeps the memory
    EXPECT_EQ(m.settings().previousHandlers.at("mail"), "org.example.Post");
}

TEST_F(DefaultBrowserRole, GivesBackToTheFirstOtherAppWhenThePreviousIsGoneAndTheDesktopKeepsThisOne)
{
    // these calls take nothing out of the user's choices: the desktop would still choose this application
    setDefaults(self, self);
    BrantleModel &m = model();
    m.editSettings([](BrantleSettings &settings) {
        settings.previousHandlers["mail"] = "org.example.Gone";
        settings.previousHandlers["web"] = "org.example.Gone";
    });
    // The stored "org.example.Gone" is not installed. Mail gets "Mail", the first other mail app,
    // since Mail was added before Post.
    EXPECT_EQ(m.role().giveBackName(LinkKind::mail()), "Mail");
    // no such browser here: the first other browser, as every kind
    EXPECT_EQ(m.role().previousBrowserName(), "Fast Browser");

    calls->holdAnswers = true;
    bool done = false;
    m.role().giveBackWeb([&] {
        done = true;
    });
    EXPECT_TRUE(m.role().givingBack());
    // Answers run in the order they were asked, one at a time. Answering http is what queues the
    // request for https, so the loop runs until nothing is left.
    while (!calls->held.empty()) {
        auto answer = calls->held.front();
        calls->held.erase(calls->held.begin());
        answer();
    }
    EXPECT_TRUE(done);
    EXPECT_FALSE(m.role().givingBack());
    // Both web schemes go to Fast, the first other browser, in the usual http-then-https order.
    EXPECT_EQ(calls->setHandler, (std::vector<std::pair<std::string, std::string>>{{fast, "http"}, {fast, "https"}}));
}

TEST(DefaultRoleGiveBack, TheAppTheWindowNamesIsTheOneThatGetsTheKind)
{
    struct Case {
        const char *label;
        std::optional<std::string> previous;
        /// the application the desktop itself falls back to once this one leaves the user's choices
        std::optional<std::string> desktopChoice;
        const char *named;
        const char *handler;
    };
    const std::vector<Case> cases{
        {"the previous app still opens it", "org.example.Post", std::nullopt, "Post", "org.example.Post"},
        {"the previous app no longer opens it: the first in display order",
            "org.example.Notes",
            std::nullopt,
            "Mail",
            "org.example.Mail"},
        {"the previous app is gone", "org.example.Gone", std::nullopt, "Mail", "org.example.Mail"},
        {"none stored, the desktop would choose another",
            std::nullopt,
            "org.example.Post.desktop",
            "Mail",
            "org.example.Mail"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ModelFixture fx;
        fx.addApp(ModelFixture::selfID, "Brantle", {"http", "https", "mailto"});
        fx.addApp("org.example.Post", "Post", {"mailto"});
        fx.addApp("org.example.Mail", "Mail", {"mailto"});
        // Notes handles only webcal, so a stored "org.example.Notes" no longer opens mailto.
        fx.addApp("org.example.Notes", "Notes", {"webcal"});
        fx.registry.defaults["mailto"] = self;
        auto calls = std::make_shared<Calls>();
        DesktopServices desktop = apptest::recordingCalls(calls, fx);
        // Stands in for a desktop that falls back to Post by itself. The expected handler is still
        // Mail, the app the window named.
        if (c.desktopChoice) {
            desktop.forgetHandler = [&fx, choice = *c.desktopChoice](const std::string &,
                                        const std::string &scheme,
                                        HandlerCompletion done) {
                // the desktop's own choice applies only where this application was the default
                if (fx.registry.defaults[scheme] == self) {
                    fx.registry.defaults[scheme] = choice;
                }
                // Answers at once with an empty result, as the other fake answers in this file do.
                done({});
            };
        }
        BrantleModel &m = fx.makeModel({}, desktop);
        m.editSettings([&c](BrantleSettings &settings) {
            if (c.previous) {
                settings.previousHandlers["mail"] = *c.previous;
            }
        });
        // The name shown before giving back must match the handler that ends up holding mail.
        EXPECT_EQ(m.role().giveBackName(LinkKind::mail()), c.named);
        m.role().giveBack(LinkKind::mail());
        EXPECT_EQ(m.role().currentHandler(LinkKind::mail()), c.handler);
    }
}

TEST_F(DefaultBrowserRole, NothingToGiveBackFinishesAtOnce)
{
    // A fixture with nothing installed and nothing remembered. Every kind, including web, finishes
    // giving back at once, without a single handler call.
    ModelFixture bare;
    auto recorded = std::make_shared<Calls>();
    BrantleModel &m = bare.makeModel({}, apptest::recordingCalls(recorded, bare));
    for (const LinkKind &kind : {LinkKind::web(), LinkKind::mail(), LinkKind::file()}) {
        SCOPED_TRACE(kind.rawValue);
        bool done = false;
        m.role().giveBack(kind, [&] {
            done = true;
        });
        EXPECT_TRUE(done);
        EXPECT_FALSE(m.role().givingBack());
    }
    EXPECT_TRUE(recorded->setHandler.empty());
}

TEST_F(DefaultBrowserRole, StopUsingGivesWebBackLastThenQuits)
{
    setDefaults(self, "org.example.Fast.desktop");
    fx.registry.defaults["mailto"] = "com.gantrix.Brantle.desktop";
    fx.registry.defaults["tel"] = "com.gantrix.Brantle.desktop";
    BrantleModel &m = model();
    // either web scheme is enough to hold web
    EXPECT_EQ(m.role().kindsHeld(), (std::vector<LinkKind>{LinkKind::web(), LinkKind::mail(), LinkKind("tel")}));

    m.role().stopUsing();
    std::vector<std::string> schemes;
    for (const auto &[app, scheme] : calls->setHandler) {
        schemes.push_back(scheme);
    }
    // Mail goes back before web. Only this program declares tel, so tel goes back without any
    // setHandler call. Login is turned off once, then the app quits once.
    EXPECT_EQ(schemes, (std::vector<std::string>{"mailto", "http", "https"}));
    EXPECT_EQ(calls->setLogin, std::vector<bool>{false});
    EXPECT_EQ(calls->quits, 1);
}

TEST_F(DefaultBrowserRole, StopUsingWithNothingHeldQuitsAtOnce)
{
    BrantleModel &m = model();
    EXPECT_TRUE(m.role().kindsHeld().empty());
    // With nothing held, stopUsing still turns login off and quits.
    m.role().stopUsing();
    EXPECT_TRUE(calls->setHandler.empty());
    EXPECT_EQ(calls->setLogin, std::vector<bool>{false});
    EXPECT_EQ(calls->quits, 1);
}

TEST_F(DefaultBrowserRole, AChainEndsQuietlyWhenTheModelIsGone)
{
    setDefaults(self, self);
    BrantleModel &m = model();
    calls->holdAnswers = true;
    bool done = false;
    m.role().giveBackWeb([&] {
        done = true;
    });
    // Only the http request exists while its answer is held.
    ASSERT_EQ(calls->held.size(), 1U);
    // The model is destroyed before http is answered. The answer then starts no https request and
    // never calls done.
    fx.dropModel();
    calls->held.front()();
    EXPECT_FALSE(done);
    EXPECT_EQ(calls->setHandler.size(), 1U);
}

TEST_F(DefaultBrowserRole, AChangeAskedWhileWebLinksGoBackIsMadeAfterIt)
{
    // as on the desktop: a change is made at once and answered later, and giving back takes this application out
    // of the user's choices again
    DesktopServices desktop = apptest::recordingCalls(calls, fx);
    // Like a real desktop, each fake changes the registry at once and holds its answer. The
    // registry can therefore already show Fast while the hand-back is still pending.
    desktop.setHandler = [this](const std::string &app, const std::string &scheme, HandlerCompletion done) {
        ASSERT_TRUE(fx.registry.setDefaultForScheme(app, scheme));
        calls->held.push_back([done] {
            done({});
        });
    };
    desktop.forgetHandler = [this](const std::string &app, const std::string &scheme, HandlerCompletion done) {
        ASSERT_TRUE(fx.registry.forgetForScheme(app, scheme));
        calls->held.push_back([done] {
            done({});
        });
    };
    setDefaults(self, self);
    BrantleModel &m = fx.makeModel({}, std::move(desktop));
    m.editSettings([](BrantleSettings &settings) {
        settings.previousHandlers["web"] = "org.example.Fast";
    });
    // Answers the oldest held request first. Each answer may queue the next one.
    const auto answerOne = [this] {
        const auto answer = calls->held.front();
        calls->held.erase(calls->held.begin());
        answer();
    };

    m.role().giveBackWeb();
    answerOne();
    // http is Fast's again, so the window offers Make Default while https and the clean-up are still under way
    ASSERT_FALSE(m.status().isBrantle());
    std::optional<std::string> failure;
    // Make Default is asked while the hand-back's https and clean-up answers are still held. The
    // test expects it to run after them and finish with this app on both schemes and no failure.
    m.role().makeDefault([&failure](const std::string &why) {
        failure = why;
    });
    while (!calls->held.empty()) {
        answerOne();
    }
    EXPECT_TRUE(m.status().isBrantle());
    EXPECT_EQ(fx.registry.defaults["http"], self);
    EXPECT_EQ(fx.registry.defaults["https"], self);
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_FALSE(m.role().givingBack());
}

TEST_F(DefaultBrowserRole, AFailedMakeDefaultSaysWhyInTheWindowThatAsked)
{
    BrantleModel &m = model();
    calls->refuseWith = "a test run";
    // The action holds a shared pointer to the card. The pointer is filled once the card exists,
    // because placeholderCard needs the action first.
    auto card = std::make_shared<QPointer<QWidget>>();
    std::unique_ptr<QWidget> owner(placeholderCard({"Brantle"}, {{"Make Default", makeDefaultAction(&m, card)}}));
    *card = owner.get();
    auto *reason = owner->findChild<QLabel *>(QStringLiteral("reason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->isHidden());
    owner->findChild<QPushButton *>()->click();
    EXPECT_FALSE(reason->isHidden());
    // The window shows the refusal text without the "default for <scheme>:" prefix used in the
    // log.
    EXPECT_EQ(reason->text(), QStringLiteral("not asked: a test run never changes a default app"));

    // once it works, the next click clears the old reason
    calls->refuseWith.reset();
    owner->findChild<QPushButton *>()->click();
    EXPECT_TRUE(m.status().isBrantle());
    EXPECT_TRUE(reason->isHidden());
}

TEST(DesktopEntry, ALaunchersOneActionIsPause)
{
    // each group of the entry, by its header, with its keys
    std::map<std::string, std::map<std::string, std::string>> groups;
    std::istringstream lines(brantleDesktopEntry);
    std::string group;
    // Key lines before any header would be filed under an empty group name and raise the group
    // count checked below.
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('[') && line.ends_with(']')) {
            group = line.substr(1, line.size() - 2);
            // Creates the group even when it has no keys, so every header counts toward the group
            // total.
            groups[group];
        } else if (const auto equals = line.find('='); !line.starts_with('#') && equals != std::string::npos) {
            groups[group][line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    ASSERT_TRUE(groups.contains("Desktop Entry"));
    // a launcher cannot ask for a link: Pause is all it offers, and no group is left over
    EXPECT_EQ(groups["Desktop Entry"]["Actions"], "pause;");
    // Exactly the main entry and the pause action group.
    EXPECT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups["Desktop Action pause"],
        (std::map<std::string, std::string>{{"Name", "Pause"},
            {"Icon", "media-playback-pause-symbolic"},
            {"Exec", "brantle pause"}}));
}
