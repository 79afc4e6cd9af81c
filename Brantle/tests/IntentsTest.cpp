// The scripting actions, their bus errors and the command line that asks for them.
#include "Brantle/intake/Intents.h"

#include <ctime>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>

#include "Brantle/intake/IntentsBus.h"
#include "Brantle/intake/IntentsCli.h"
#include "Brantle/model/ProfileReader.h"
#include "Brantle/tests/AppTestSupport.h"
#include "BrantleCore/WordsRules.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/Log.h"
#include "Platform/HeldKeys.h"
#include "Platform/InstanceAddress.h"
#include "testsupport/Files.h"
#include "testsupport/QtApplication.h"

using namespace brantle;
using brantle::apptest::AppHarness;
using brantle::test::url;

namespace
{

// Runs `action` and gives the error it threw; none when it did not throw.
template<class Action>
std::optional<BrantleIntentError> errorOf(Action &&action)
{
    // Only `BrantleIntentError` is caught. Any other exception still escapes and fails the test.
    try {
        action();
    } catch (const BrantleIntentError &error) {
        return error;
    }
    return std::nullopt;
}

// A caller that listens to no answer.
void nothing(const std::optional<BrantleIntentError> &) { }

// Reduces entities to their ids, in order, so lists compare by id alone.
std::vector<std::string> ids(const std::vector<BrowserEntity> &entities)
{
    std::vector<std::string> list;
    for (const auto &entity : entities) {
        list.push_back(entity.id);
    }
    return list;
}

} // namespace

TEST(Intents, NothingWithoutTheApplication)
{
    // The intents reach the application through `AppDelegate::shared`, and none is set here, so
    // each one must fail.
    ASSERT_EQ(AppDelegate::shared(), nullptr);
    struct Case {
        const char *label;
        std::function<void()> action;
        BrantleIntentError expected;
    };
    // For an open, the kind of link is checked before readiness, so `tel:` and `file:` links give
    // `notALink` even with no application. Only a web link gets as far as `notReady`.
    const std::vector<Case> cases{
        {"telephone link: not a link, checked first",
            [] {
                OpenLinkIntent{url("tel:123"), false}.perform(nothing);
            },
            BrantleIntentError::notALink()},
        {"file link: not a link",
            [] {
                OpenLinkIntent{url("file:///tmp/a.html"), true}.perform(nothing);
            },
            BrantleIntentError::notALink()},
        {"web link: not ready",
            [] {
                OpenLinkIntent{url("https://a.example"), false}.perform(nothing);
            },
            BrantleIntentError::notReady()},
        {"where",
            [] {
                WhereWillItOpenIntent{url("https://a.example")}.perform();
            },
            BrantleIntentError::notReady()},
        {"pause",
            [] {
                PauseIntent{true}.perform();
            },
            BrantleIntentError::notReady()},
        {"new rule",
            [] {
                NewRuleIntent{"a.example", std::nullopt, {"org.example.Fast", "Fast"}, std::nullopt}.perform();
            },
            BrantleIntentError::notReady()},
        {"browsers",
            [] {
                // Listing browsers also needs the running application.
                BrowserQuery::allChoices();
            },
            BrantleIntentError::notReady()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(errorOf(c.action), c.expected);
    }
}

TEST(Intents, OpenLinkRoutesAtOnceOrShowsThePicker)
{
    AppHarness h;
    h.fx.addApp("org.example.Fast", "Fast Browser");
    h.model().editSettings([](BrantleSettings &settings) {
        // Links that no rule takes go to the Fast browser, so an open can be routed at once.
        settings.fallbacks["web"] = apptest::openWith("org.example.Fast");
    });
    std::vector<std::optional<BrantleIntentError>> heard;
    const auto record = [&heard](const std::optional<BrantleIntentError> &error) {
        heard.push_back(error);
    };
    // routed at once, also while the application is still starting
    OpenLinkIntent{url("HTTPS://a.example/1"), false}.perform(record);
    ASSERT_EQ(h.model().history().entries.size(), 1U);
    EXPECT_EQ(h.model().history().entries.front().source, Source{Source::Shortcuts{}});
    EXPECT_EQ(h.fx.launcher.calls.size(), 1U);
    EXPECT_EQ(heard, (std::vector<std::optional<BrantleIntentError>>{std::nullopt}));

    // After launch, the `true` flag makes the open show the picker instead of routing.
    h.delegate().didFinishLaunching();
    OpenLinkIntent{url("https://a.example/3"), true}.perform(record);
    // the rules are not asked and nothing is recorded until a pick
    ASSERT_TRUE(h.delegate().picker().lastRequest());
    EXPECT_EQ(h.delegate().picker().lastRequest()->url, url("https://a.example/3"));
    EXPECT_EQ(h.delegate().picker().lastRequest()->request.source, Source{Source::Shortcuts{}});
    EXPECT_FALSE(h.delegate().picker().lastRequest()->choices.empty());
    // The history and the launcher are unchanged, since nothing is routed until a pick is made.
    EXPECT_EQ(h.model().history().entries.size(), 1U);
    EXPECT_EQ(h.fx.launcher.calls.size(), 1U);
    // Success is heard when the picker shows, not when the user picks.
    EXPECT_EQ(heard, (std::vector<std::optional<BrantleIntentError>>{std::nullopt, std::nullopt}));
}

// The picker asked for while the application starts waits for the start: it shows and the caller hears success once
// the start has ended, unless the caller gave up meanwhile (nothing shows, nothing is heard) or the program ends
// first (the caller hears it was not ready).
TEST(Intents, APickerAskedDuringTheStartWaitsForIt)
{
    enum class End {
        launched,
        callerGone,
        terminated
    };
    struct Case {
        const char *label;
        End end;
        bool shown;
        std::vector<std::optional<BrantleIntentError>> heard;
    };
    const std::vector<Case> cases{
        {"the start ends", End::launched, true, {std::nullopt}},
        {"the caller gave up", End::callerGone, false, {}},
        {"the program ends first", End::terminated, false, {BrantleIntentError::notReady()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        AppHarness h;
        h.fx.addApp("org.example.Fast", "Fast Browser");
        std::vector<std::optional<BrantleIntentError>> heard;
        int asked = 0;
        // The second callback is asked after the start whether the caller still waits, and
        // returning false drops the picker.
        OpenLinkIntent{url("https://a.example/during-start"), true}.perform(
            [&heard](const std::optional<BrantleIntentError> &error) {
                heard.push_back(error);
            },
            [&asked, &c] {
                ++asked;
                return c.end != End::callerGone;
            });
        // nothing yet: no picker before the start has ended, and no answer either
        EXPECT_TRUE(heard.empty());
        EXPECT_FALSE(h.delegate().picker().lastRequest());
        // Terminating before launch finishes answers `notReady`, and the still-waiting callback is
        // never asked.
        if (c.end == End::terminated) {
            h.delegate().willTerminate();
        } else {
            h.delegate().didFinishLaunching();
        }
        EXPECT_EQ(heard, c.heard);
        // The caller is asked exactly once after launch, and never when the program ends first.
        EXPECT_EQ(asked, c.end == End::terminated ? 0 : 1);
        EXPECT_EQ(h.delegate().picker().lastRequest().has_value(), c.shown);
        if (c.shown) {
            EXPECT_EQ(h.delegate().picker().lastRequest()->url, url("https://a.example/during-start"));
        }
        // nothing was opened
        EXPECT_TRUE(h.fx.launcher.calls.empty());
    }
}

TEST(Intents, WhereWillItOpenAnswersWithASentence)
{
    AppHarness h;
    // A web link and a `mailto` link both get the sentence the model's rule tester gives for the
    // `Shortcuts` source with no keys held.
    for (const char *link : {"https://a.example/", "mailto:someone@example.com"}) {
        SCOPED_TRACE(link);
        const std::string answer = WhereWillItOpenIntent{url(link)}.perform();
        EXPECT_EQ(answer, h.model().choices().test(link, Source{Source::Shortcuts{}}, Keys{})->second);
        EXPECT_FALSE(answer.empty());
    }
    EXPECT_EQ(errorOf([] {
        WhereWillItOpenIntent{url("https://")}.perform();
    }),
        BrantleIntentError::notALink());
    // Asking where a link will open records nothing in the history.
    EXPECT_TRUE(h.model().history().entries.empty());
}

TEST(Intents, WhereWillItOpenNamesARuleThatCannotFireInThisSession)
{
    AppHarness h;
    h.fx.addApp("org.example.Fast", "Fast Browser");
    h.fx.addApp("org.example.Slow", "Slow Browser");
    Rule alt;
    // The rule takes a.example only while the option key is held, and sends it to the Slow
    // browser.
    alt.hosts = {HostPattern("a.example", true)};
    alt.keys = Keys::option;
    alt.destination = Destination{Destination::Open{Target{"org.example.Slow", std::nullopt, false, false}}};
    h.model().editSettings([&alt](BrantleSettings &settings) {
        settings.rules = {alt};
        settings.fallbacks["web"] = apptest::openWith("org.example.Fast");
    });
    // This is the extra line for a rule that would decide only with a key held: one rule, for the
    // option key.
    const std::string cantFire = Words::keyRuleWouldDecide(Words::heldKeys(Keys::option), 1);
    struct Case {
        const char *label;
        bool readable;
        const char *link;
        bool named;
    };
    const std::vector<Case> cases{
        {"held keys known", true, "https://a.example/", false},
        {"held keys unknown, a link the rule takes", false, "https://a.example/", true},
        {"held keys unknown, a link it does not take", false, "https://b.example/", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // `overrideReadable` forces whether held keys can be read in this session. When they can,
        // no extra line is added.
        platform::HeldKeys::overrideReadable(c.readable);
        const std::string decision = h.model().choices().test(c.link, Source{Source::Shortcuts{}}, Keys{})->second;
        // what `brantle where` prints: the decision for no keys held, then the rule on a line of its own
        EXPECT_EQ(WhereWillItOpenIntent{url(c.link)}.perform(), c.named ? decision + "\n" + cantFire : decision);
    }
    // The override is cleared so that later tests see the real state.
    platform::HeldKeys::overrideReadable(std::nullopt);
    // Answering leaves the rules as they were.
    EXPECT_EQ(h.model().settings().rules, std::vector<Rule>{alt});
}

TEST(Intents, WhereWillItOpenAnswersAsTheRuleTesterReadsTheLink)
{
    AppHarness h;
    h.fx.addApp("org.example.Fast", "Fast Browser");
    // a site with a rule of its own, so an answer tells which link was tested
    h.model().editSettings([](BrantleSettings &settings) {
        settings.rules = {test::siteRule("a.example",
            Destination{Destination::Open{Target{"org.example.Fast", std::nullopt, false, false}}})};
    });
    struct Case {
        const char *text;
        const char *answeredAs; ///< the link whose answer it gets; none: refused
    };
    // Texts with a scheme are tested as they are. Texts without one that could be a host, even
    // "--headless", are read as https. Texts with no possible host are refused.
    const std::vector<Case> cases{
        {"tel:123", "tel:123"},
        {"ssh://host.example", "ssh://host.example"},
        {"magnet:?xt=urn:btih:abc", "magnet:?xt=urn:btih:abc"},
        {"file:///tmp/a.html", "file:///tmp/a.html"},
        // no scheme: a host name read as https, as the rule tester reads it
        {"a.example/path", "https://a.example/path"},
        {"--headless", "https://--headless"},
        // no scheme and nothing that could be a host name: no answer
        {"-P evil", nullptr},
        {"...", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // as the bus reads what a caller sends
        const auto link = gantrix::Url::parseEncoding(c.text);
        ASSERT_TRUE(link);
        if (c.answeredAs != nullptr) {
            const auto expected = h.model().choices().test(c.answeredAs, Source{Source::Shortcuts{}}, Keys{});
            ASSERT_TRUE(expected);
            EXPECT_EQ(WhereWillItOpenIntent{*link}.perform(), expected->second);
        } else {
            EXPECT_EQ(errorOf([&] {
                (void)WhereWillItOpenIntent{*link}.perform();
            }),
                BrantleIntentError::notALink());
        }
    }
    EXPECT_TRUE(h.model().history().entries.empty());
}

TEST(Intents, PauseStoresTheSettingOnDiskBeforeItAnswers)
{
    AppHarness h;
    h.fx.addApp("org.example.Fast", "Fast Browser");
    // The file is read and decoded on each call, so the checks see what was written rather than
    // the model's memory.
    const auto onDisk = [&h] {
        return BrantleSettings::fromJson(nlohmann::json::parse(testsupport::readText(h.fx.settingsFile())));
    };
    // `perform` returns only once the setting is on disk, so the file already shows the pause.
    PauseIntent{true}.perform();
    EXPECT_TRUE(h.model().settings().paused);
    EXPECT_TRUE(onDisk().paused);
    // the value routing already has changes nothing
    PauseIntent{true}.perform();
    PauseIntent{false}.perform();
    EXPECT_FALSE(h.model().settings().paused);
    EXPECT_FALSE(onDisk().paused);

    // Adding a rule is saved the same way, so the rules on disk match the model's.
    NewRuleIntent{"saved.example", std::nullopt, BrowserEntity{"org.example.Fast", "Fast"}, std::nullopt}.perform();
    EXPECT_EQ(onDisk().rules, h.model().settings().rules);
}

TEST(Intents, AChangeThatCannotBeSavedFailsAndIsUndone)
{
    AppHarness h;
    h.fx.addApp("org.example.Fast", "Fast Browser");
    h.delegate().didFinishLaunching();
    // the settings folder cannot be made: a file stands in its place
    std::filesystem::remove_all(h.fx.appFolder());
    testsupport::writeText(h.fx.appFolder(), "in the way");
    // This snapshot is compared after each failure to show the change was undone.
    const BrantleSettings before = h.model().settings();
    // The recent log is cleared so that only this test's entries are searched.
    gantrix::Log::clearRecent();
    // the text names the application by the display name of its information
    struct MainInfo {
        // The destructor puts back the registered information even when an assertion leaves the
        // test early.
        nlohmann::json saved = gantrix::Bundle::mainInfo();
        ~MainInfo() { gantrix::Bundle::registerMainInfo(saved); }
    } const mainInfo;
    // The copy starts from the current information, or from an empty object when none is
    // registered.
    nlohmann::json info = mainInfo.saved.is_object() ? mainInfo.saved : nlohmann::json::object();
    // The display name set here is the one the error text must use.
    info["CFBundleDisplayName"] = "Brantle Beta";
    gantrix::Bundle::registerMainInfo(info);

    struct Case {
        const char *label;
        std::function<void()> action;
    };
    const std::vector<Case> cases{
        {"pause",
            [] {
                PauseIntent{true}.perform();
            }},
        {"new rule",
            [] {
                NewRuleIntent{"a.example", std::nullopt, BrowserEntity{"org.example.Fast", "Fast"}, std::nullopt}
                    .perform();
            }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const auto error = errorOf(c.action);
        ASSERT_TRUE(error);
        // The failure is the `NotSaved` alternative, not another error.
        ASSERT_TRUE(std::holds_alternative<BrantleIntentError::NotSaved>(error->value()));
        // The text names the application by its display name, then gives the cause after the
        // colon.
        EXPECT_TRUE(
            std::string(error->what()).starts_with("Brantle Beta couldn't save its settings, so nothing changed: "))
            << error->what();
        // The settings in memory are rolled back to the snapshot.
        EXPECT_EQ(h.model().settings(), before);
        // the user hears of it where the status item shows notices, and the log says it
        ASSERT_NE(h.delegate().status(), nullptr);
        // The status item's notice is exactly the error's text.
        EXPECT_EQ(h.delegate().status()->notice(), std::optional<std::string>(error->what()));
        bool logged = false;
        // At least one recent log entry must carry exactly this message.
        for (const auto &entry : gantrix::Log::recentEntries()) {
            logged = logged || entry.message == error->what();
        }
        EXPECT_TRUE(logged);
    }
    // The bus names this error `NotSaved`.
    EXPECT_EQ(IntentsBus::errorName(BrantleIntentError::notSaved("x")), "com.gantrix.Brantle.Error.NotSaved");
}

// A hand edit that does not decode is written over only once its text is kept in a copy beside it; when no copy can
// be made (every name for it taken), the action fails with that cause, and the edit stays.
TEST(Intents, AChangeOverABrokenFileThatCannotBeCopiedSaysWhy)
{
    AppHarness h;
    h.delegate().didFinishLaunching();
    // The truncated JSON cannot be decoded.
    testsupport::writeText(h.fx.settingsFile(), "{\"rules\": [");
    // Reloading marks the file as broken rather than taking its rules.
    h.model().reloadSettingsFile();
    ASSERT_TRUE(h.model().settingsFileBroken());
    // the names a copy takes, for this minute from now on
    const std::time_t now = std::time(nullptr);
    for (std::time_t second = now; second < now + 60; ++second) {
        std::tm local{};
        ::localtime_r(&second, &local);
        char stamp[32] = {};
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        for (int number = 1; number <= 100; ++number) {
            const std::string name = std::string("settings.unreadable-") + stamp
                + (number > 1 ? "-" + std::to_string(number) : std::string()) + ".json";
            // Dangling links to "taken" occupy the names, and the cause expected is "File exists".
            std::filesystem::create_symlink("taken", h.fx.appFolder() / name);
        }
    }
    const auto error = errorOf([] {
        PauseIntent{true}.perform();
    });
    ASSERT_TRUE(error);
    ASSERT_TRUE(std::holds_alternative<BrantleIntentError::NotSaved>(error->value()));
    const std::string said = error->what();
    EXPECT_NE(said.find("could not be copied beside it: File exists"), std::string::npos) << said;
    // The failure must not be reported as the file having been changed by something else.
    EXPECT_EQ(said.find("changed by something else"), std::string::npos) << said;
    // The broken hand edit is left exactly as written.
    EXPECT_EQ(testsupport::readText(h.fx.settingsFile()), "{\"rules\": [");
}

TEST(Intents, ASymlinkedSettingsFileStaysALink)
{
    AppHarness h;
    const std::filesystem::path dotfiles = h.fx.home() / "dotfiles";
    std::filesystem::create_directories(dotfiles);
    std::filesystem::create_directories(h.fx.appFolder());
    // The current settings are written into the dotfiles folder, and the settings file becomes a
    // link to them.
    testsupport::writeText(dotfiles / "settings.json", gantrix::Json::writeStoreJson(h.model().settings().toJson()));
    std::filesystem::create_symlink(dotfiles / "settings.json", h.fx.settingsFile());

    // Saving writes through the link: the link stays a link and its target gets the new value.
    PauseIntent{true}.perform();
    EXPECT_TRUE(std::filesystem::is_symlink(h.fx.settingsFile()));
    EXPECT_TRUE(nlohmann::json::parse(testsupport::readText(dotfiles / "settings.json")).at("paused").get<bool>());

    // a link to nothing is reported and left as it is
    std::filesystem::remove(dotfiles / "settings.json");
    const auto error = errorOf([] {
        PauseIntent{false}.perform();
    });
    ASSERT_TRUE(error);
    // The save fails as `NotSaved`, the link is kept, no target is created, and the pause in
    // memory stays as it was.
    EXPECT_TRUE(std::holds_alternative<BrantleIntentError::NotSaved>(error->value()));
    EXPECT_TRUE(std::filesystem::is_symlink(h.fx.settingsFile()));
    EXPECT_FALSE(std::filesystem::exists(dotfiles / "settings.json"));
    EXPECT_TRUE(h.model().settings().paused);
}

TEST(Intents, NewRulePassesTheModelsAnswer)
{
    AppHarness h;
    h.fx.addApp("org.example.Fast", "Fast Browser");
    const BrowserEntity fast{"org.example.Fast", "Fast Browser"};
    struct Case {
        const char *label;
        std::optional<std::string> site;
        std::optional<std::string> fromApp;
        BrowserEntity browser;
        std::optional<BrantleIntentError> error;
    };
    // An unknown browser gives `noBrowser`, no site and no application gives `nothingToMatch`, an
    // invalid site gives `notASite`, and an unknown application gives `noApp` with its name. Only
    // a valid site with a known browser adds a rule.
    const std::vector<Case> cases{
        {"browser not here", "a.example", std::nullopt, {"org.example.Nope", "Nope"}, BrantleIntentError::noBrowser()},
        {"nothing to match", std::nullopt, std::nullopt, fast, BrantleIntentError::nothingToMatch()},
        {"no site", "not a site!", std::nullopt, fast, BrantleIntentError::notASite()},
        {"no such app", std::nullopt, "Nothing Like It", fast, BrantleIntentError::noApp("Nothing Like It")},
        {"a site", "a.example", std::nullopt, fast, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The number of rules grows by one only when the intent succeeds.
        const std::size_t before = h.model().settings().rules.size();
        std::string summary;
        EXPECT_EQ(errorOf([&] {
            summary = NewRuleIntent{c.site, c.fromApp, c.browser, std::nullopt}.perform();
        }),
            c.error);
        EXPECT_EQ(h.model().settings().rules.size(), before + (c.error ? 0 : 1));
        // The returned summary is empty exactly when an error was thrown.
        EXPECT_EQ(summary.empty(), c.error.has_value());
    }
}

TEST(Intents, ProfilesALaunchWouldRefuseAreRefusedWhereTheyAreEntered)
{
    AppHarness h;
    h.fx.addApp("org.mozilla.firefox", "Firefox");
    h.fx.addApp("com.google.Chrome", "Google Chrome");
    // stored before this rule, or by a hand edit of the settings file
    h.model().editSettings([](BrantleSettings &settings) {
        settings.browsers.profiles["org.mozilla.firefox"] = {Profile{"-evil", "Evil", true, false},
            Profile{"work", "Work", true, false}};
        settings.browsers.profiles["com.google.Chrome"] = {Profile{"../../../../tmp/x", "Out", true, false},
            Profile{"Default", "Person 1", true, false}};
    });
    struct Case {
        std::string browser;
        std::string name;
        std::string profile;
        std::optional<ProfileRefusal> refused;
    };
    // A profile starting with "-" would be read as an option, and one with ".." segments leaves
    // the data folder. Plain names pass.
    const Case cases[] = {
        {"org.mozilla.firefox", "Firefox", "-evil", ProfileRefusal::readAsOption},
        {"org.mozilla.firefox", "Firefox", "work", std::nullopt},
        {"com.google.Chrome", "Google Chrome", "../../../../tmp/x", ProfileRefusal::leavesDataFolder},
        {"com.google.Chrome", "Google Chrome", "Default", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.browser + " " + c.profile);
        // The expected error carries the browser's display name, the profile and the refusal kind.
        const auto expected =
            c.refused ? std::optional(BrantleIntentError::profileRefused(c.name, c.profile, *c.refused)) : std::nullopt;
        const std::size_t rules = h.model().settings().rules.size();
        EXPECT_EQ(errorOf([&] {
            (void)NewRuleIntent{"a.example", std::nullopt, BrowserEntity{c.browser, c.name}, c.profile}.perform();
        }),
            expected);
        EXPECT_EQ(h.model().settings().rules.size(), rules + (c.refused ? 0 : 1));

        // the add-profile sheet's check
        EXPECT_EQ(ProfileReader::typedProfile(c.browser, c.profile, c.name).has_value(), !c.refused);
    }
    // The option refusal's text explains it. This check runs only if an error was thrown, and a
    // missing one has already failed above.
    if (const auto error = errorOf([&] {
            (void)NewRuleIntent{"a.example", std::nullopt, BrowserEntity{"org.mozilla.firefox", "Firefox"}, "-evil"}
                .perform();
        })) {
        EXPECT_NE(std::string(error->what()).find("would be read as an option"), std::string::npos) << error->what();
    }
}

TEST(BrowserQuery, FollowsTheBrowserList)
{
    AppHarness h;
    h.fx.addApp("org.example.Fast", "Fast Browser");
    h.fx.addApp("org.example.Slow", "Slow Browser");
    h.fx.addApp("org.example.Hidden", "Hidden Browser");
    // The catalog is refreshed so it sees the apps added above.
    h.model().catalog().refreshApps();
    h.model().editSettings([](BrantleSettings &settings) {
        settings.browsers.order = {"org.example.Slow", "org.example.Fast"};
        settings.browsers.hidden = {"org.example.Hidden"};
    });
    // `allChoices` follows the set order and leaves out the hidden browser.
    EXPECT_EQ(ids(BrowserQuery::allChoices()), (std::vector<std::string>{"org.example.Slow", "org.example.Fast"}));
    // With this order, the suggested entities are the same list.
    EXPECT_EQ(ids(BrowserQuery::suggestedEntities()), ids(BrowserQuery::allChoices()));
    // in the list's order, each once, unknown ones skipped
    EXPECT_EQ(
        ids(BrowserQuery::entities({"org.example.Fast", "org.example.Nope", "org.example.Slow", "org.example.Fast"})),
        (std::vector<std::string>{"org.example.Slow", "org.example.Fast"}));
}

TEST(IntentsBus, NamesEachErrorAfterItsCase)
{
    struct Case {
        BrantleIntentError error;
        std::string name;
    };
    const std::vector<Case> cases{
        {BrantleIntentError::noApp("x"), "com.gantrix.Brantle.Error.NoApp"},
        {BrantleIntentError::noProfile("b", "p"), "com.gantrix.Brantle.Error.NoProfile"},
        {BrantleIntentError::notReady(), "com.gantrix.Brantle.Error.NotReady"},
        {BrantleIntentError::notALink(), "com.gantrix.Brantle.Error.NotALink"},
        {BrantleIntentError::nothingToMatch(), "com.gantrix.Brantle.Error.NothingToMatch"},
        {BrantleIntentError::notASite(), "com.gantrix.Brantle.Error.NotASite"},
        {BrantleIntentError::noBrowser(), "com.gantrix.Brantle.Error.NoBrowser"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each error's bus name is the case's name after "com.gantrix.Brantle.Error.".
        EXPECT_EQ(IntentsBus::errorName(c.error), c.name);
    }
}

TEST(Cli, ReadsTheCommandLine)
{
    using Kind = Cli::Command::Kind;
    struct Case {
        std::vector<std::string> args;
        Cli::Command expected;
    };
    // Builds a command of the given kind, then lets the row set its fields.
    const auto command = [](Kind kind, auto edit) {
        Cli::Command made;
        made.kind = kind;
        edit(made);
        return made;
    };
    // Builds the expected usage error with its message.
    const auto usage = [](const std::string &error) {
        Cli::Command made;
        made.kind = Kind::usageError;
        made.error = error;
        return made;
    };
    const auto none = [](Cli::Command &) {};
    // No arguments gives the default command. A mistyped command name becomes a link, judged
    // later. After "--" nothing is an option. "--login" alone marks the autostart start with no
    // links. `where` reads a bare host as https, while `open` needs a scheme. Typed control bytes
    // are echoed escaped, such as ESC as "\x1b".
    const std::vector<Case> cases{
        {{}, Cli::Command{}},
        {{"https://a.example", "--render", "b.html"},
            command(Kind::links,
                [](auto &c) {
                    // "--render" is accepted between links and is not kept as a link.
                    c.links = {"https://a.example", "b.html"};
                })},
        {{"--help"}, command(Kind::help, none)},
        {{"-h"}, command(Kind::help, none)},
        {{"open", "https://a.example"},
            command(Kind::open,
                [](auto &c) {
                    c.link = "https://a.example";
                })},
        {{"open", "--picker", "https://a.example"},
            command(Kind::open,
                [](auto &c) {
                    c.link = "https://a.example";
                    // `--picker` may come before the link.
                    c.picker = true;
                })},
        {{"open"}, usage("open needs a link")},
        {{"open", "a", "b"}, usage("open: unexpected argument b")},
        // open takes a link and the picker, nothing that names a browser
        {{"open", "https://a.example", "--browser", "org.example.Fast"}, usage("open: unknown option --browser")},
        {{"open", "a", "--profile", "Work"}, usage("open: unknown option --profile")},
        {{"open", "a", "--private"}, usage("open: unknown option --private")},
        {{"new-rule", "--site", "a.example", "--browser"}, usage("--browser needs a value")},
        {{"open", "a", "--site", "x"}, usage("open: unknown option --site")},
        {{"where", "mailto:a@b.c"},
            command(Kind::where,
                [](auto &c) {
                    c.link = "mailto:a@b.c";
                })},
        {{"pause"}, command(Kind::pause, none)},
        {{"resume"}, command(Kind::resume, none)},
        {{"pause", "now"}, usage("pause: unexpected argument now")},
        {{"open-clipboard"}, command(Kind::openClipboard, none)},
        {{"open-clipboard", "https://a.example"}, usage("open-clipboard: unexpected argument https://a.example")},
        {{"browsers"}, command(Kind::browsers, none)},
        {{"new-rule", "--site", "*.a.example", "--from-app", "Chat", "--browser", "org.example.Fast"},
            command(Kind::newRule,
                [](auto &c) {
                    c.site = "*.a.example";
                    c.fromApp = "Chat";
                    c.browser = "org.example.Fast";
                })},
        {{"new-rule", "--site", "a.example"}, usage("new-rule needs --browser ID (see `brantle browsers`)")},
        {{"--version"}, command(Kind::version, none)},
        // each text stands on its own: one that is no link or file is dropped as it is handed over, never the call
        {{"https://a.example", "plain words", "brantle://bogus"},
            command(Kind::links,
                [](auto &c) {
                    // The texts are kept as typed; each is judged only when it is handed over.
                    c.links = {"https://a.example", "plain words", "brantle://bogus"};
                })},
        {{"pasue"},
            command(Kind::links,
                [](auto &c) {
                    // The mistyped command name is treated as a link text.
                    c.links = {"pasue"};
                })},
        {{"-v"}, usage("unknown option -v")},
        // what was typed is echoed as a terminal may show it
        {{"open", "https://a.example", "x\x1b]0;t\ay z"}, usage("open: unexpected argument x\\x1b]0;t\\x07y z")},
        {{"--x\x1b[2J"}, usage("unknown option --x\\x1b[2J")},
        {{"--version", "x"}, usage("unknown option --version")},
        {{"--renderer-cmd-prefix=/tmp/x"}, usage("unknown option --renderer-cmd-prefix=/tmp/x")},
        // after "--" nothing is an option: each text is judged as it is handed over (a file may be named so)
        {{"--", "-P"},
            command(Kind::links,
                [](auto &c) {
                    // After "--", "-P" is a text to hand over, not an option.
                    c.links = {"-P"};
                })},
        // the autostart entry's start: no link, and no reason to show anything
        {{"--login"},
            command(Kind::links,
                [](auto &c) {
                    // "--login" sets `atLogin` and leaves `links` empty.
                    c.atLogin = true;
                })},
        {{"--", "--login", "--render"},
            command(Kind::links,
                [](auto &c) {
                    // After "--", even "--login" is a link text and not the autostart switch.
                    c.links = {"--login", "--render"};
                })},
        {{"--", "b.html", "mailto:a@b.c"},
            command(Kind::links,
                [](auto &c) {
                    c.links = {"b.html", "mailto:a@b.c"};
                })},
        // where reads typed text as the rule tester does: a bare host, even a one-word one, is an https link
        {{"where", "not a link"}, usage("where: not a link: not a link")},
        {{"where", "example.net/x"},
            command(Kind::where,
                [](auto &c) {
                    // `where` reads a bare host as an https link.
                    c.link = "https://example.net/x";
                })},
        {{"where", "wiki"},
            command(Kind::where,
                [](auto &c) {
                    // A one-word host is read the same way.
                    c.link = "https://wiki";
                })},
        {{"open", "b.html"}, usage("open: not a link: b.html (a link starts with its scheme, like https://)")},
        {{"open", "-P", "https://a.example"}, usage("open: unknown option -P")},
        {{"where", "--", "-x"}, usage("where: not a link: -x")},
        {{"open", "--", "-P"}, usage("open: not a link: -P (a link starts with its scheme, like https://)")},
        {{"where", "--", "https://a.example"},
            command(Kind::where,
                [](auto &c) {
                    // After "--", a real link is still taken by `where`.
                    c.link = "https://a.example";
                })},
    };
    for (const auto &c : cases) {
        std::string joined;
        // The arguments are joined only to name the failing row in the trace.
        for (const auto &arg : c.args) {
            joined += arg + " ";
        }
        SCOPED_TRACE(joined);
        EXPECT_EQ(Cli::parse(c.args), c.expected);
    }
    EXPECT_NE(Cli::helpText().find("new-rule"), std::string::npos);
    // open takes its link and the picker, nothing that names a browser
    EXPECT_NE(Cli::helpText().find("  open LINK [--picker] "), std::string::npos);
    EXPECT_EQ(Cli::helpText().find("--private"), std::string::npos);
}

TEST(Cli, ABrowserIsNamedByItsIdentifierDesktopFileIdOrName)
{
    const std::vector<std::pair<std::string, std::string>> browsers{{"org.mozilla.firefox", "Firefox ESR"},
        {"org.chromium.Chromium", "Chromium"},
        {"org.example.Fast", "Fast"}};
    // A browser is found by its exact identifier, by a desktop file id with or without ".desktop",
    // or by its name ignoring case. An unknown or empty text finds none.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"org.mozilla.firefox", "org.mozilla.firefox"},
        {"firefox-esr", "org.mozilla.firefox"},
        {"firefox-esr.desktop", "org.mozilla.firefox"},
        {"chromium", "org.chromium.Chromium"},
        {"chromium-browser.desktop", "org.chromium.Chromium"},
        {"firefox esr", "org.mozilla.firefox"},
        {"org.example.Fast.desktop", "org.example.Fast"},
        {"Fast", "org.example.Fast"},
        {"google-chrome", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[typed, expected] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(Cli::browserId(typed, browsers), expected);
    }
}

namespace
{

// Answers every call at its path with an error whose words hold a line break, a line that reads as the command's own
// and a colour: whoever owns the instance's name answers the command line.
class Refuser final : public QDBusVirtualObject
{
public:
    // No interface is described; calls are answered in `handleMessage` alone.
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Each call gets an error reply whose text holds a newline, a line that looks like the
        // command's own output, and an ESC sequence.
        return connection.send(message.createErrorReply(QStringLiteral("org.example.Error.Refused"),
            QStringLiteral("refused\nbrantle: forged\x1b[31m")));
    }
};

} // namespace

TEST(Cli, AnErrorAnsweredIsOneLine)
{
    testsupport::ensureApplication();
    // served on a connection of its own, answered from a thread of its own while the command waits
    auto *refuser = new Refuser;
    const QString connection = QStringLiteral("cli-refuser");
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
    ASSERT_TRUE(other.isConnected());
    const std::string name = "org.gantrix.Test.Refuser" + std::to_string(::getpid());
    const platform::InstanceAddress address{name, platform::InstanceAddress::pathFor(name)};
    const QString path = QString::fromStdString(address.objectPath);
    // `SubPath` lets calls to paths below this one reach the object too.
    EXPECT_TRUE(other.registerVirtualObject(path, refuser, QDBusConnection::SubPath));
    EXPECT_TRUE(other.registerService(QString::fromStdString(name)));
    QThread serving;
    // Replies come from the serving thread, while `Cli::run` blocks this one.
    refuser->moveToThread(&serving);
    serving.start();
    for (const std::vector<std::string> &command :
        {std::vector<std::string>{"where", "https://a.example/"}, std::vector<std::string>{"pause"}}) {
        SCOPED_TRACE(command.front());
        std::ostringstream out;
        std::ostringstream err;
        // An error reply makes the command exit with status 1.
        EXPECT_EQ(Cli::run(Cli::parse(command), address, out, err), 1);
        // The error is printed as one line: the newline shows as "\x0a" and ESC as "\x1b",
        // followed by a single real newline.
        EXPECT_EQ(err.str(), "refused\\x0abrantle: forged\\x1b[31m\n");
    }
    // Teardown order: leave the bus, stop the thread, then delete the object it served from.
    other.unregisterService(QString::fromStdString(name));
    other.unregisterObject(path);
    QDBusConnection::disconnectFromBus(connection);
    serving.quit();
    serving.wait();
    delete refuser;
}
