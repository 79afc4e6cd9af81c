// Tests of the model's applications: listing, names, safety nets, finding apps and placeholder icons.
#include <filesystem>

#include <gtest/gtest.h>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/tests/ModelFixture.h"

namespace fs = std::filesystem;
using brantle::AppInfo;
using brantle::BrantleSettings;
using brantle::Destination;
using brantle::LinkKind;
using brantle::Rule;
using brantle::Target;
using brantle::test::ModelFixture;
using brantle::test::url;

namespace
{

// Builds a rule for the site "example.org" that opens `app` directly, with the remaining target
// fields left empty or false.
Rule siteTo(const std::string &app)
{
    return brantle::test::siteRule("example.org",
        Destination{Destination::Open{Target{app, std::nullopt, false, false}}});
}

// Keeps the list's order, so the comparisons below also check order.
std::vector<std::string> idsOf(const std::vector<AppInfo> &apps)
{
    std::vector<std::string> ids;
    for (const AppInfo &app : apps) {
        ids.push_back(app.id);
    }
    return ids;
}

} // namespace

// Two desktop entries give one browser, listed under its identifier rather than its desktop name.
// The expected list also shows "firefox" listed as "org.mozilla.firefox". Both Brantle entries are
// left out of the listing and the installed set.
TEST(BrantleModelApps, ListsOneCopyPerBrowserWithoutItself)
{
    ModelFixture f;
    // two copies of one browser: the one met first loses to the one the desktop names for the identifier
    const auto first = f.addApp("chromium-browser", "Chromium");
    const auto preferred = f.addApp("chromium", "Chromium");
    f.addApp("com.gantrix.Brantle", "Brantle");
    f.addApp("com.gantrix.Brantle.debug", "Brantle Debug");
    f.addApp("firefox", "Firefox");
    auto &model = f.makeModel();

    // ASSERT rather than EXPECT, so `front()` below never runs on an empty list.
    ASSERT_EQ(idsOf(model.apps()), (std::vector<std::string>{"org.chromium.Chromium", "org.mozilla.firefox"}));
    // The kept copy is the one added second, so order of discovery does not decide.
    EXPECT_EQ(model.apps().front().path, preferred.path);
    EXPECT_NE(model.apps().front().path, first.path);
    for (const char *self : {"com.gantrix.Brantle", "com.gantrix.Brantle.debug"}) {
        EXPECT_FALSE(model.catalog().installed().contains(self)) << self;
    }
}

// The installed set holds exactly the four added applications under their catalog identifiers.
// Settings that name absent apps are missing from it: the disabled rule's "deleted.browser" and
// the previous mail handler "gone.mailer". "thunderbird" keeps its desktop name as identifier.
TEST(BrantleModelApps, InstalledHoldsTargetsThatCanBeFound)
{
    ModelFixture f;
    f.addApp("firefox", "Firefox");
    f.addApp("thunderbird", "Thunderbird", {"mailto"});
    f.addApp("vivaldi-stable", "Vivaldi", {});
    f.addApp("com.apple.Safari", "Safari", {});
    auto &model = f.makeModel();
    BrantleSettings settings;
    settings.rules.push_back(siteTo("com.vivaldi.Vivaldi"));
    Rule off = siteTo("deleted.browser");
    off.on = false;
    settings.rules.push_back(off);
    settings.previousHandlers["mail"] = "gone.mailer";
    settings.fallbacks["mail"].app = Target{"thunderbird", std::nullopt, false, false};
    model.setSettings(settings);

    EXPECT_EQ(model.catalog().installed(),
        (std::set<std::string>{"org.mozilla.firefox", "com.vivaldi.Vivaldi", "com.apple.Safari", "thunderbird"}));
}

// Each case gets a fresh fixture in which Brantle claims all four schemes, so it must be passed
// over. In the third case the previous mail handler is Firefox, which was added without "mailto",
// so the net falls back to Thunderbird.
TEST(BrantleModelApps, SafetyNetsFollowThePreviousHandlerElseTheFirstOther)
{
    struct Case {
        const char *name;
        std::map<std::string, std::string> previous;
        std::map<std::string, std::string> expected;
    };
    const std::vector<Case> cases{
        {"first handler that is not this application", {}, {{"web", "org.mozilla.firefox"}, {"mail", "thunderbird"}}},
        {"the previous handler while it still opens the kind",
            {{"web", "com.vivaldi.Vivaldi"}, {"mail", "thunderbird"}},
            {{"web", "com.vivaldi.Vivaldi"}, {"mail", "thunderbird"}}},
        {"a previous handler that no longer opens the kind is passed over",
            {{"mail", "org.mozilla.firefox"}},
            {{"web", "org.mozilla.firefox"}, {"mail", "thunderbird"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f;
        f.addApp("com.gantrix.Brantle", "Brantle", {"http", "https", "mailto", "tel"});
        f.addApp("firefox", "Firefox");
        f.addApp("vivaldi-stable", "Vivaldi");
        f.addApp("thunderbird", "Thunderbird", {"mailto"});
        auto &model = f.makeModel();
        // Edited after the model is built, so the expected nets show the catalog reading the
        // current previous handlers.
        model.editSettings([&](BrantleSettings &s) {
            s.previousHandlers = c.previous;
        });
        // tel is opened only by this application: no safety net
        EXPECT_EQ(model.catalog().safetyNets(), c.expected);
    }
}

// "stray" sits in a hidden ".old" folder under the applications folder and is expected to be
// ignored. "zmail" leads because it is in the order list, and "amail" follows.
TEST(BrantleModelApps, AppsOpeningOtherLinksAreOrderedWithoutStrayCopies)
{
    ModelFixture f;
    f.addApp("zmail", "Zmail", {"mailto"});
    f.addApp("amail", "Amail", {"mailto"});
    f.addApp("stray", "Stray Mail", {"mailto"}, f.applications() / ".old");
    f.addApp("firefox", "Firefox");
    auto &model = f.makeModel();
    model.editSettings([](BrantleSettings &s) {
        s.browsers.order = {"zmail"};
        s.browsers.hidden = {"org.mozilla.firefox"};
    });

    EXPECT_EQ(idsOf(model.catalog().appsOpening(url("mailto:someone@example.org"))),
        (std::vector<std::string>{"zmail", "amail"}));
    // Firefox is the only web browser added, so hiding it leaves nothing for https.
    EXPECT_TRUE(model.catalog().appsOpening(url("https://example.org")).empty()) << "hidden browsers are left out";
}

// The cases cover a ".app" ending being dropped, even mid-name as in "My.app Tool". They also
// cover "com.google.Chrome", which is not installed: `appName` falls back to the identifier while
// `nameOnDisk` still gives "Google Chrome". An unknown identifier names itself in both.
TEST(BrantleModelApps, NamesComeFromTheListTheDesktopOrTheKnownTable)
{
    ModelFixture f;
    f.addApp("firefox", "Firefox.app");
    f.addApp("odd", "My.app Tool", {});
    auto &model = f.makeModel();
    struct Case {
        std::string id;
        std::string appName;
        std::string nameOnDisk;
    };
    const std::vector<Case> cases{
        {"org.mozilla.firefox", "Firefox", "Firefox"},
        {"odd", "My Tool", "My Tool"},
        {"com.google.Chrome", "com.google.Chrome", "Google Chrome"},
        {"no.such.app", "no.such.app", "no.such.app"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(model.catalog().appName(c.id), c.appName);
        EXPECT_EQ(model.catalog().nameOnDisk(c.id), c.nameOnDisk);
    }
}

TEST(BrantleModelApps, FindAppByIdentifierNameOrRunningApplication)
{
    ModelFixture f;
    f.addApp("fake-mail", "Fake Mail", {"mailto"});
    f.addApp("firefox", "Firefox");
    f.addApp("org.example.Chat", "Chatter", {});
    f.addApp("other-chat", "chatter", {});
    f.addApp("org.example.Notes", "Notes Runner", {});
    f.running = {"org.example.Notes"};
    auto &model = f.makeModel();

    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    // Matching tries the identifier, then the desktop identifier, then the name with or without
    // ".app", then a running app ignoring case. Text that could point outside the applications
    // folders names nothing.
    const std::vector<Case> cases{
        {"fake-mail", "fake-mail"},
        {"firefox", "org.mozilla.firefox"},
        {"Fake Mail", "fake-mail"},
        {"Fake Mail.app", "fake-mail"},
        {"org.example.Chat", "org.example.Chat"},
        // an installed application of that exact name wins over a running one that matches ignoring case
        {"chatter", "other-chat"},
        {"NOTES RUNNER", "org.example.Notes"},
        {"Nothing Like It", std::nullopt},
        // text that would lead out of the applications folders names nothing
        {"../applications/fake-mail", std::nullopt},
        {"..", std::nullopt},
        {std::string("fake-mail\0x", 11), std::nullopt},
    };
    // The last case is built with length 11 so that its embedded NUL and trailing "x" are kept
    // rather than cut to "fake-mail".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(model.catalog().findApp(c.text), c.expected);
    }
}

TEST(BrantleModelApps, AppURLRefusesIdentifiersThatLeaveTheApplicationsFolders)
{
    ModelFixture f;
    f.addApp("firefox", "Firefox");
    auto &model = f.makeModel();
    EXPECT_TRUE(model.catalog().appURL("org.mozilla.firefox").has_value());
    // Covers parent steps, a slash, an embedded NUL (length 8 keeps it) and the empty string. Each
    // must give no path.
    for (const std::string &id : std::vector<std::string>{"../firefox", "a/b", "..", std::string("firefox\0", 8), ""}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(model.catalog().appURL(id).has_value());
    }
}

TEST(BrantleModelApps, IconOfAMissingApplicationIsThePlaceholder)
{
    ModelFixture f;
    f.addApp("firefox", "Firefox");
    auto &model = f.makeModel();
    // Icons are compared by cache key, so the same placeholder pixmap is expected, not merely an
    // equal-looking one.
    const qint64 placeholder = brantle::AppCatalog::placeholderIcon().cacheKey();
    EXPECT_EQ(model.catalog().icon("deleted.browser").cacheKey(), placeholder);
    // Deleting an installed app's file must also give the placeholder, so the icon is not taken
    // only from the listing.
    fs::remove(model.catalog().appURL("org.mozilla.firefox").value());
    EXPECT_EQ(model.catalog().icon("org.mozilla.firefox").cacheKey(), placeholder);
    // The placeholder must still draw at 64 by 64.
    EXPECT_FALSE(brantle::AppCatalog::placeholderIcon().pixmap(64, 64).isNull());
}

TEST(BrantleModelApps, KindListIsFixed)
{
    std::vector<std::string> raw;
    for (const LinkKind &kind : brantle::AppCatalog::kindList()) {
        raw.push_back(kind.rawValue);
    }
    // The test fixes all nine kinds and their order.
    EXPECT_EQ(raw, (std::vector<std::string>{"web", "mail", "tel", "ssh", "sftp", "ftp", "vnc", "webcal", "magnet"}));
}
