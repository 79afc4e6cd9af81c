// The application delegate: launch order, the held links, the model's subscriptions and the first run.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QTest>

#include "Brantle/app/AppDelegate.h"
#include "Brantle/app/HotKeys.h"
#include "Brantle/tests/AppTestSupport.h"
#include "Brantle/tests/ModelFixture.h"
#include "BrantleCore/Words.h"
#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/glass/MenuBarPanel.h"
#include "Platform/HeldKeys.h"
#include "Platform/QuitSignals.h"
#include "Platform/StatusNotifierItem.h"
#include "testsupport/WidgetTesting.h"

using namespace brantle;
using brantle::apptest::AppHarness;
using brantle::apptest::openWith;
using brantle::test::linkLogEvents;
using brantle::test::ModelFixture;
using brantle::test::url;
using brantle::test::waitUntil;
namespace fs = std::filesystem;

namespace
{

std::optional<nlohmann::json> widget(const AppHarness &h)
{
    const std::string text = ModelFixture::readFile(h.widgetFile());
    return text.empty() ? std::nullopt : std::optional(nlohmann::json::parse(text));
}

} // namespace

TEST(AppDelegate, LaunchWiresTheModelToTheInterface)
{
    AppHarness h;
    AppDelegate &delegate = h.delegate();
    EXPECT_EQ(AppDelegate::shared(), &delegate);
    EXPECT_FALSE(delegate.hasModel());
    EXPECT_FALSE(delegate.launched());

    delegate.didFinishLaunching();
    // a start without links builds the model for the picker
    ASSERT_TRUE(delegate.hasModel());
    EXPECT_EQ(delegate.picker().model.data(), &h.model());
    EXPECT_EQ(h.model().views(), &delegate);
    EXPECT_NE(delegate.status(), nullptr);
    EXPECT_TRUE(delegate.launched());

    // the callbacks reach the windows, at their widths (their heights follow what they show)
    h.model().views()->lostDefault();
    ASSERT_TRUE(delegate.notice().isVisible());
    EXPECT_EQ(delegate.notice().window()->width(), 460);
    h.model().views()->needsAccess();
    ASSERT_TRUE(delegate.access().isVisible());
    EXPECT_EQ(delegate.access().window()->width(), 560);
    EXPECT_EQ(delegate.access().window()->windowTitle().toStdString(),
        "Let " + delegate.context().product().name + " use a browser's File menu");
}

TEST(AppDelegate, LinksHeldUntilLaunchAreHandledColdInOrder)
{
    AppHarness h;
    h.debug.logFile = h.fx.home() / "links.log";
    h.fx.addApp("org.example.Fast", "Fast Browser");
    AppDelegate &delegate = h.delegate();
    h.intake().routeURL(url("https://a.example/1"), Source{}, Keys{}, 10.0);
    h.model().editSettings([](BrantleSettings &settings) {
        settings.fallbacks["web"] = openWith("org.example.Fast");
    });
    h.intake().routeURL(url("https://a.example/2"), Source{}, Keys{}, 11.0);
    ASSERT_EQ(h.waiting().size(), 2U);
    EXPECT_TRUE(h.fx.launcher.calls.empty());

    delegate.didFinishLaunching();
    EXPECT_FALSE(h.model().road().queue().held());
    h.intake().routeURL(url("https://a.example/3"), Source{}, Keys{}, h.now);
    // each takes its road at a later turn of the event loop
    EXPECT_TRUE(h.fx.launcher.calls.empty());
    ASSERT_TRUE(waitUntil([&] {
        return h.delegate().handOffsWaiting() == 0;
    }));

    ASSERT_EQ(h.fx.launcher.calls.size(), 3U);
    std::vector<std::string> opened;
    for (const auto &call : h.fx.launcher.calls) {
        opened.push_back(call.arguments.front());
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://a.example/1", "https://a.example/2", "https://a.example/3"}));
    const auto links = linkLogEvents(*h.debug.logFile, "link");
    ASSERT_EQ(links.size(), 3U);
    EXPECT_EQ(links[0].value("cold", false), true);
    EXPECT_EQ(links[1].value("cold", false), true);
    EXPECT_FALSE(links[2].contains("cold"));
}

TEST(AppDelegate, AStartRoutesItsLinkBeforeBuildingTheTray)
{
    struct Case {
        const char *label;
        bool onboarded;
        std::size_t startedAtLaunch; ///< browsers started before the launch returned
        bool trayFirst; ///< the status item existed when the first link was recorded
    };
    const Case cases[] = {
        {"the link this start came for goes first; the others one per turn", true, 1, false},
        {"a first run shows its window before any link", false, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        AppHarness h;
        h.fx.addApp("org.example.Fast", "Fast Browser");
        h.model().editSettings([&](BrantleSettings &settings) {
            settings.fallbacks["web"] = openWith("org.example.Fast");
            settings.onboarded = c.onboarded;
        });
        AppDelegate &delegate = h.delegate();
        h.intake().openArrived({"https://a.example/1", "https://a.example/2"}, h.intake().senderOf(std::nullopt));
        std::optional<bool> trayFirst;
        QObject::connect(&h.model(), &BrantleModel::historyChanged, &h.model(), [&] {
            if (!trayFirst) {
                trayFirst = delegate.status() != nullptr;
            }
        });
        delegate.didFinishLaunching();
        EXPECT_EQ(h.fx.launcher.calls.size(), c.startedAtLaunch);
        EXPECT_NE(delegate.status(), nullptr);
        ASSERT_TRUE(waitUntil([&] {
            return h.fx.launcher.calls.size() == 2;
        }));
        EXPECT_EQ(h.fx.launcher.calls[0].arguments.back(), "https://a.example/1");
        EXPECT_EQ(trayFirst, c.trayFirst);
    }
}

TEST(AppDelegate, StatusItemAndHotKeyFollowTheSettings)
{
    AppHarness h;
    h.model().editSettings([](BrantleSettings &settings) {
        settings.showIcon = false;
    });
    h.delegate().didFinishLaunching();
    StatusController *status = h.delegate().status();
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(HotKeys::shared().bindings().empty());

    const gantrix::Shortcut shortcut{9, gantrix::Shortcut::Modifiers::command};
    struct Step {
        const char *label;
        bool showIcon;
        std::optional<gantrix::Shortcut> shortcut;
        std::vector<std::string> bound;
    };
    const std::vector<Step> steps{
        {"icon shown", true, std::nullopt, {}},
        {"hot key set", true, shortcut, {"clipboard"}},
        {"hot key cleared", true, std::nullopt, {}},
        {"icon hidden", false, std::nullopt, {}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.label);
        h.model().editSettings([&step](BrantleSettings &settings) {
            settings.showIcon = step.showIcon;
            settings.clipboardShortcut = step.shortcut;
        });
        EXPECT_EQ(status->isVisible(), step.showIcon);
        std::vector<std::string> bound;
        for (const auto &[name, key] : HotKeys::shared().bindings()) {
            bound.push_back(name);
        }
        EXPECT_EQ(bound, step.bound);
    }
}

TEST(AppDelegate, WidgetFileFollowsAfterTheQuietTime)
{
    AppHarness h;
    h.model().editSettings([](BrantleSettings &settings) {
        settings.onboarded = true;
    });
    h.delegate().didFinishLaunching();
    // not at once: 300 ms after the launch
    EXPECT_FALSE(fs::exists(h.widgetFile()));
    ASSERT_TRUE(waitUntil([&] {
        return widget(h).has_value();
    }));
    EXPECT_EQ(widget(h)->at("key"), h.model().widgetKey());
    EXPECT_EQ(widget(h)->at("paused"), false);

    h.model().editSettings([](BrantleSettings &settings) {
        settings.paused = true;
    });
    h.model().editSettings([](BrantleSettings &settings) {
        settings.rules.clear();
    });
    EXPECT_EQ(widget(h)->at("paused"), false);
    ASSERT_TRUE(waitUntil([&] {
        return widget(h)->at("paused") == true;
    }));
    EXPECT_EQ(widget(h)->at("rules"), 0);
}

TEST(AppDelegate, OnboardingEndsOnce)
{
    enum class Next {
        nothing,
        panel,
        settings,
        browsers
    };
    struct Case {
        const char *label;
        bool byClosing; ///< the user closes the window instead of finishing
        bool openAtLogin;
        bool toBrowsers;
        gantrix::LoginItem::Status login;
        bool isDefault;
        bool tray; ///< the desktop shows a tray
        std::vector<bool> setLogin;
        Next next;
    };
    using Status = gantrix::LoginItem::Status;
    const std::vector<Case> cases{
        {"closed by hand, not the default: the tray's panel",
            true,
            true,
            false,
            Status::off,
            false,
            true,
            {true},
            Next::panel},
        {"finished, already registered, no tray: Settings stands in",
            false,
            true,
            false,
            Status::on,
            false,
            false,
            {},
            Next::settings},
        {"finished, not the default: the tray's panel, which has the keys before the window goes",
            false,
            false,
            false,
            Status::off,
            false,
            true,
            {},
            Next::panel},
        {"finished toward the browsers", false, false, true, Status::on, false, true, {false}, Next::browsers},
        {"finished as the default browser: nothing more",
            false,
            false,
            false,
            Status::off,
            true,
            true,
            {},
            Next::nothing},
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "no session bus";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // a tray is a StatusNotifierItem host on the bus, there while the case runs
        struct TrayHost {
            QDBusConnection bus;
            bool shown;
            ~TrayHost()
            {
                if (shown) {
                    bus.unregisterService(platform::StatusNotifierItem::watcherService());
                }
            }
        } tray{bus, c.tray && bus.registerService(platform::StatusNotifierItem::watcherService())};
        ASSERT_EQ(tray.shown, c.tray);
        AppHarness h;
        h.calls->loginStatus = c.login;
        if (c.isDefault) {
            h.fx.addApp(ModelFixture::selfID, "Brantle");
            h.fx.registry.defaults = {{"http", "com.gantrix.Brantle.desktop"},
                {"https", "com.gantrix.Brantle.desktop"}};
        }
        AppDelegate &delegate = h.delegate();
        delegate.didFinishLaunching();
        ASSERT_TRUE(delegate.onboarding().isVisible());
        EXPECT_EQ(delegate.onboarding().window()->size(), QSize(600, 560));
        if (c.byClosing) {
            delegate.loginChoice = c.openAtLogin;
            delegate.onboarding().window()->close();
        } else {
            delegate.finishOnboarding(c.openAtLogin, c.toBrowsers);
        }
        EXPECT_TRUE(h.model().settings().onboarded);
        EXPECT_TRUE(waitUntil([&] {
            return !delegate.onboarding().isVisible();
        }));
        EXPECT_EQ(h.calls->setLogin, c.setLogin);
        // one window after the first-run window, or none when there is nothing to tell
        EXPECT_EQ(delegate.status()->panelShown(), c.next == Next::panel ? 1 : 0);
        EXPECT_EQ(delegate.status()->panel().isShown(), c.next == Next::panel);
        const bool settingsShown = c.next == Next::settings || c.next == Next::browsers;
        EXPECT_EQ(delegate.settings() != nullptr && delegate.settings()->glass().isVisible(), settingsShown);
        if (c.next == Next::browsers) {
            EXPECT_EQ(delegate.settings()->nav().tab(), AppDelegate::SettingsTab::browsers);
            // the keys start on the chip of that tab, not on the first one
            const SettingsRoot *root = delegate.settings()->root();
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(delegate.settings()->glass().window()->focusWidget(), root->chips().chip(1));
        }
        // a second end finds nothing left to do
        delegate.status()->closePanel();
        delegate.finishOnboarding(true, true);
        EXPECT_EQ(h.calls->setLogin, c.setLogin);
        EXPECT_EQ(delegate.status()->panelShown(), c.next == Next::panel ? 1 : 0);
        EXPECT_EQ(delegate.settings() != nullptr && delegate.settings()->glass().isVisible(), settingsShown);
    }
}

TEST(AppDelegate, QuittingIsNoAnswerToTheOnboarding)
{
    AppHarness h;
    h.delegate().didFinishLaunching();
    ASSERT_TRUE(h.delegate().onboarding().isVisible());
    // the quit request closes every window before the loop ends
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_FALSE(h.delegate().onboarding().isVisible());
    EXPECT_FALSE(h.model().settings().onboarded);
}

TEST(AppDelegate, TheFirstRunKeepsTheStarterRuleWhereverKeysAreRead)
{
    struct Case {
        const char *label;
        bool heldKeysReadable;
    };
    const std::vector<Case> cases{
        {"held keys read", true},
        {"held keys unreadable (a Wayland session)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        platform::HeldKeys::overrideReadable(c.heldKeysReadable);
        const struct Restore {
            ~Restore() { platform::HeldKeys::overrideReadable(std::nullopt); }
        } restore;
        AppHarness h;
        h.delegate().didFinishLaunching();
        ASSERT_TRUE(h.delegate().onboarding().isVisible());
        // the first run changes no rule: the starter rule stays and its row says where it cannot fire
        EXPECT_EQ(h.model().settings().rules, BrantleSettings::starterRules());
        h.delegate().finishOnboarding(false, false);
        h.delegate().willTerminate();
        const std::string saved = ModelFixture::readFile(h.fx.settingsFile());
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(BrantleSettings::fromJson(nlohmann::json::parse(saved)).rules, BrantleSettings::starterRules());
    }
}

TEST(AppDelegate, QuittingUnderAnAskingPickerSendsItsLinkOnAndQuits)
{
    AppHarness h;
    h.fx.addApp("firefox", "Firefox");
    h.model().editSettings([](BrantleSettings &settings) {
        settings.onboarded = true;
        settings.rules.clear();
        settings.fallbacks["web"] = Fallback{true, std::nullopt};
    });
    h.intake().routeURL(url("https://a.example/quit"), Source{}, Keys{}, 10.0);
    h.delegate().didFinishLaunching();
    ASSERT_TRUE(waitUntil([&] {
        return h.delegate().picker().waiting().has_value();
    }));
    // the quit closes every window, the picker's too: that close is no answer
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_FALSE(h.delegate().picker().waiting());
    EXPECT_FALSE(h.delegate().picker().panel()->isVisible());
    ASSERT_FALSE(h.model().history().entries.empty());
    EXPECT_FALSE(h.model().history().entries.front().notOpened) << "the link was dropped instead of sent on";
}

// A session that ends as the program starts: the start builds and draws no window for the quit to close, and builds
// no menu, tray or watches (a second on a loaded machine), which would hold that quit back. A program that goes on
// once the signal is taken builds them then.
TEST(AppDelegate, AStartToldToQuitShowsNoWindowAndBuildsNoShell)
{
    struct Case {
        const char *label;
        bool onboarded;
        bool quit;
    };
    const Case cases[] = {
        {"settings", true, false},
        {"settings, quit coming", true, true},
        {"first run", false, false},
        {"first run, quit coming", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        AppHarness h;
        h.model().editSettings([&c](BrantleSettings &settings) {
            settings.onboarded = c.onboarded;
        });
        platform::QuitSignals quit;
        ASSERT_TRUE(quit.installed());
        if (c.quit) {
            ASSERT_EQ(::raise(SIGTERM), 0);
        }
        h.delegate().didFinishLaunching();
        EXPECT_TRUE(h.delegate().launched());
        const bool settingsShown = h.delegate().settings() != nullptr && h.delegate().settings()->glass().isVisible();
        EXPECT_EQ(settingsShown, c.onboarded && !c.quit);
        EXPECT_EQ(h.delegate().onboarding().isVisible(), !c.onboarded && !c.quit);
        EXPECT_EQ(h.delegate().status() == nullptr, c.quit);
        EXPECT_EQ(h.delegate().menu() == nullptr, c.quit);
        // nothing here quits on the signal: once the loop has taken it, the shell comes
        EXPECT_TRUE(waitUntil([&] {
            return h.delegate().status() != nullptr && h.delegate().menu() != nullptr;
        }));
        EXPECT_FALSE(platform::QuitSignals::pending());
    }
}

TEST(AppDelegate, TheFirstRunWindowWaitsForTheFirstLinksPicker)
{
    struct Case {
        const char *label;
        bool link; ///< the first start came for a link no rule decides
        bool desktopCloses; ///< the desktop closes the picker (its close key) instead of the user's Escape
    };
    const std::vector<Case> cases{
        {"a link asks first", true, false},
        {"a link asks first, its picker closed by the desktop", true, true},
        {"a start without links", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        AppHarness h;
        h.fx.addApp("firefox", "Firefox");
        h.model().editSettings([](BrantleSettings &settings) {
            settings.rules.clear();
            settings.fallbacks["web"] = Fallback{true, std::nullopt};
        });
        if (c.link) {
            h.intake().routeURL(url("https://a.example/1"), Source{}, Keys{}, 10.0);
        }
        h.delegate().didFinishLaunching();
        EXPECT_EQ(h.delegate().onboarding().isVisible(), !c.link);
        if (c.link) {
            ASSERT_TRUE(waitUntil([&] {
                return h.delegate().picker().waiting().has_value();
            }));
            // the picker keeps the keyboard: no window comes over it while it asks
            QCoreApplication::processEvents();
            EXPECT_FALSE(h.delegate().onboarding().isVisible());
            if (c.desktopCloses) {
                ASSERT_TRUE(QTest::qWaitForWindowExposed(h.delegate().picker().panel()));
                testsupport::closeAsTheDesktop(*h.delegate().picker().panel());
            } else {
                h.delegate().picker().cancel();
            }
            EXPECT_TRUE(waitUntil([&] {
                return h.delegate().onboarding().isVisible();
            }));
            // either way the link was not opened, and its row says so
            EXPECT_FALSE(h.delegate().picker().waiting());
            ASSERT_FALSE(h.model().history().entries.empty());
            EXPECT_EQ(h.model().history().entries.front().notOpened, Words::notOpenedClosed());
        }
    }
}

TEST(AppDelegate, NoOnboardingOnceDone)
{
    AppHarness h;
    h.model().editSettings([](BrantleSettings &settings) {
        settings.onboarded = true;
    });
    h.delegate().didFinishLaunching();
    EXPECT_EQ(h.delegate().onboarding().window(), nullptr);
}

TEST(AppDelegate, AStartWithNothingToOpenShowsTheSettings)
{
    struct Case {
        const char *label;
        bool link; ///< a link came with the start
        bool inBackground; ///< started at login, or for an action or a share
        bool settingsShown;
    };
    const std::vector<Case> cases{
        {"nothing to open", false, false, true},
        {"a link to open", true, false, false},
        {"started at login or for an action", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        AppHarness h(false, c.inBackground);
        h.model().editSettings([](BrantleSettings &settings) {
            settings.onboarded = true;
        });
        if (c.link) {
            h.intake().routeURL(url("https://a.example/1"), Source{}, Keys{}, 10.0);
        }
        h.delegate().didFinishLaunching();
        ASSERT_EQ(h.delegate().settings() != nullptr, c.settingsShown);
        if (c.settingsShown) {
            EXPECT_TRUE(h.delegate().settings()->glass().isVisible());
        }
    }
}

TEST(AppDelegate, ReopeningShowsTheSettings)
{
    struct Case {
        const char *label;
        bool showIcon;
        AppDelegate::SettingsTab expected;
    };
    const std::vector<Case> cases{
        {"icon hidden: the general tab", false, AppDelegate::SettingsTab::general},
        {"icon shown: the tab shown last", true, AppDelegate::SettingsTab::browsers},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        AppHarness h;
        h.model().editSettings([&c](BrantleSettings &settings) {
            settings.showIcon = c.showIcon;
            settings.onboarded = true;
        });
        h.delegate().didFinishLaunching();
        h.delegate().showSettings(AppDelegate::SettingsTab::browsers);
        h.delegate().settings()->glass().close();
        EXPECT_FALSE(h.delegate().shouldHandleReopen(false));
        ASSERT_NE(h.delegate().settings(), nullptr);
        EXPECT_TRUE(h.delegate().settings()->glass().isVisible());
        EXPECT_EQ(h.delegate().settings()->nav().tab(), c.expected);
        EXPECT_FALSE(h.delegate().shouldTerminateAfterLastWindowClosed());
    }
}

TEST(AppDelegate, TerminationWritesTheWaitingSave)
{
    AppHarness h;
    h.delegate().didFinishLaunching();
    h.model().editSettings([](BrantleSettings &settings) {
        settings.paused = true;
    });
    ASSERT_FALSE(fs::exists(h.fx.settingsFile()));
    h.delegate().willTerminate();
    const std::string saved = ModelFixture::readFile(h.fx.settingsFile());
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(nlohmann::json::parse(saved).at("paused"), true);
}

// At a quit every link taken goes on, each once and in the order they came: where its rule sends it, and only one
// that would ask in the picker (nobody is left to answer it) where routing paused sends it, its row saying why.
TEST(AppDelegate, QuittingSendsEveryLinkHeldWhereItsRuleOrPausedWouldEachOnce)
{
    struct Case {
        const char *label;
        bool launched; ///< the quit comes after the launch (the first link then asks in the picker)
    };
    const Case cases[] = {
        {"a quit before the launch ended: every link was still held", false},
        {"a quit while the picker asks and the others wait their turn", true},
    };
    // each link with the browser it must reach: a rule's, else the one routing paused sends it to
    const std::vector<std::pair<std::string, std::string>> links{
        {"https://a.example/1", "org.example.Fast"},
        {"https://ruled.example/2", "org.example.Ruled"},
        {"https://a.example/3", "org.example.Fast"},
        {"https://ruled.example/4", "org.example.Ruled"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        AppHarness h;
        h.fx.addApp("org.example.Fast", "Fast Browser");
        h.fx.addApp("org.example.Ruled", "Ruled Browser");
        Rule rule;
        rule.hosts = {HostPattern("ruled.example", false)};
        rule.destination = Destination{Destination::Open{Target{"org.example.Ruled", std::nullopt, false, false}}};
        h.model().editSettings([&rule](BrantleSettings &settings) {
            settings.onboarded = true;
            settings.rules = {rule};
            // asked in the picker; the fallback when routing is paused
            settings.fallbacks["web"] = Fallback{true, Target{"org.example.Fast", std::nullopt, false, false}};
        });
        std::vector<std::string> sent;
        for (const auto &[link, browser] : links) {
            sent.push_back(link);
        }
        h.intake().openArrived(sent, h.intake().senderOf(std::nullopt));
        if (c.launched) {
            h.delegate().didFinishLaunching();
            ASSERT_TRUE(h.delegate().picker().waiting());
            EXPECT_EQ(h.delegate().handOffsWaiting(), links.size() - 1);
        }
        EXPECT_TRUE(h.fx.launcher.calls.empty());
        int told = 0;
        QObject::connect(&h.model(), &BrantleModel::historyChanged, [&told] {
            ++told;
        });

        h.delegate().willTerminate();
        h.delegate().willTerminate();
        // the rows of the links that waited are told once, after the last, not once per link: each telling
        // rebuilds the tray panel's list
        EXPECT_EQ(told, c.launched ? 2 : 1) << "the picker's link, then every link that waited";
        EXPECT_FALSE(h.delegate().picker().waiting()) << "no link may land in a picker nobody answers";
        EXPECT_EQ(h.delegate().handOffsWaiting(), 0U);
        std::vector<std::pair<std::string, std::string>> opened;
        for (const auto &call : h.fx.launcher.calls) {
            const std::string browser = std::filesystem::path(call.app).stem().string();
            opened.emplace_back(call.arguments.back(), browser);
        }
        EXPECT_EQ(opened, links) << "each once, in the order they came, with its own browser";
        const Why quit{Why::Unanswered{Why::Unanswered::Cause::quit}};
        for (const auto &[sent, browser] : links) {
            SCOPED_TRACE(sent);
            const std::string &link = sent;
            const auto &entries = h.model().history().entries;
            const auto row = std::find_if(entries.begin(), entries.end(), [&](const LinkHistory::Entry &entry) {
                return entry.link == link && entry.decision.destination.target().has_value();
            });
            ASSERT_NE(row, entries.end()) << "no history line";
            EXPECT_EQ(row->decision.why == quit, browser == "org.example.Fast") << "the line says why it went there";
        }
    }
}

TEST(AppDelegate, BecomingActiveReadsTheGrant)
{
    AppHarness h;
    h.debug.pretendAccess = true;
    h.delegate().didFinishLaunching();
    h.model().setAccessGranted(false);
    h.delegate().didBecomeActive();
    EXPECT_TRUE(h.model().accessGranted());
}

TEST(AppDelegate, AStartReadsTheBrowsersProfilesWithoutHoldingUpItsFirstLink)
{
    struct Case {
        const char *label;
        bool onboarded;
        bool picker; ///< links with no rule show the picker
        bool profilesAtFirstLink; ///< the first link's road saw the profiles
    };
    const Case cases[] = {
        {"a first run: its window sees them", false, false, false},
        {"a link straight to a browser goes before they are read", true, false, false},
        {"a link for the picker waits for them: the picker offers them", true, true, true},
    };
    const std::string chromium = "org.chromium.Chromium";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        AppHarness h;
        h.fx.addApp("chromium", "Chromium");
        ModelFixture::writeFile(h.fx.home() / ".config/chromium/Local State",
            R"({"profile":{"info_cache":{"Default":{"name":"Person"},"Profile 1":{"name":"Work"},)"
            R"("Profile 2":{"name":"Play"}},"profiles_order":["Default","Profile 1","Profile 2"]}})");
        h.model().editSettings([&](BrantleSettings &settings) {
            Fallback fallback = openWith(chromium);
            fallback.showPicker = c.picker;
            settings.fallbacks["web"] = fallback;
            settings.onboarded = c.onboarded;
        });
        AppDelegate &delegate = h.delegate();
        h.intake().openArrived({"https://a.example/1"}, h.intake().senderOf(std::nullopt));
        std::optional<bool> profilesAtFirstLink;
        QObject::connect(&h.model(), &BrantleModel::historyChanged, &h.model(), [&] {
            if (!profilesAtFirstLink) {
                profilesAtFirstLink = h.model().settings().browsers.profiles.contains(chromium);
            }
        });
        delegate.didFinishLaunching();

        // read once at start, before the tray and any window: nobody opened the Browsers tab
        const auto &profiles = h.model().settings().browsers.profiles;
        ASSERT_TRUE(profiles.contains(chromium));
        EXPECT_EQ(profiles.at(chromium).size(), 3U);
        EXPECT_EQ(h.model().choices().choices(url("https://b.example/")).size(), 4U) << "Chromium and 3 profiles";
        if (c.onboarded) {
            EXPECT_EQ(profilesAtFirstLink, c.profilesAtFirstLink);
        } else {
            // once the link this start came for has gone its way
            EXPECT_TRUE(waitUntil([&] {
                return delegate.onboarding().isVisible();
            }));
        }
        if (c.picker) {
            ASSERT_TRUE(delegate.picker().lastRequest().has_value());
            EXPECT_EQ(delegate.picker().lastRequest()->choices.size(), 4U);
        }
    }
}

namespace
{

// Tells each paint of the widget it watches.
class PaintWatch final : public QObject
{
public:
    explicit PaintWatch(std::function<void()> painted)
        : m_painted(std::move(painted))
    {
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            m_painted();
        }
        return false;
    }

private:
    std::function<void()> m_painted;
};

} // namespace

TEST(AppDelegate, APickerTheFirstLinkOpensIsDrawnBeforeTheTrayAndMenu)
{
    for (const bool picker : {true, false}) {
        SCOPED_TRACE(picker ? "the picker asks" : "a browser takes the link");
        AppHarness h;
        h.fx.addApp("chromium", "Chromium");
        h.model().editSettings([&](BrantleSettings &settings) {
            Fallback fallback = openWith("org.chromium.Chromium");
            fallback.showPicker = picker;
            settings.fallbacks["web"] = fallback;
            settings.onboarded = true;
        });
        AppDelegate &delegate = h.delegate();
        h.intake().openArrived({"https://a.example/1"}, h.intake().senderOf(std::nullopt));
        std::optional<bool> trayAtFirstFrame;
        PaintWatch painted([&] {
            if (!trayAtFirstFrame) {
                trayAtFirstFrame = delegate.status() != nullptr;
            }
        });
        delegate.picker().panel()->installEventFilter(&painted);
        delegate.didFinishLaunching();

        if (picker) {
            EXPECT_EQ(delegate.status(), nullptr);
            ASSERT_TRUE(waitUntil([&] {
                return delegate.status() != nullptr && delegate.menu() != nullptr;
            }));
            EXPECT_EQ(trayAtFirstFrame, false);
            EXPECT_TRUE(delegate.picker().panel()->isVisible());
        } else {
            EXPECT_NE(delegate.status(), nullptr) << "nothing to wait for";
            EXPECT_NE(delegate.menu(), nullptr);
        }
    }
}
