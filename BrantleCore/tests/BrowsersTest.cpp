// Tests of Browsers: the known table, data folders, stray copies, order, choices and the last resort.
#include "BrantleCore/Browsers.h"

#include <unordered_set>

#include <gtest/gtest.h>

#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/ChoiceNames.h"
#include "GantrixKit/Text.h"

namespace brantle
{
namespace
{

// The application's own identifier. list() and lastResort() take it as selfID, which lets these
// tests check that the app, its ".debug" build and its release build are kept out of browser
// lists.
const std::string self = "com.gantrix.Brantle";

// Builds a BrowserPrefs with only order, hidden and shown set, and profiles left empty. The
// defaulted sets mean a case that passes just an order hides and shows nothing by name.
BrowserPrefs
prefsWith(std::vector<std::string> order, std::set<std::string> hidden = {}, std::set<std::string> shown = {})
{
    BrowserPrefs prefs;
    prefs.order = std::move(order);
    prefs.hidden = std::move(hidden);
    prefs.shown = std::move(shown);
    return prefs;
}

// Reduces apps to their identifiers in the same order. This lets ordered() and visible() results
// compare against plain string lists, so a failure prints readable ids.
std::vector<std::string> ids(const std::vector<AppInfo> &apps)
{
    std::vector<std::string> result;
    for (const auto &app : apps) {
        result.push_back(app.id);
    }
    return result;
}

// Each row pins the four per-identifier answers. Lookups are case-sensitive: lowercase
// "com.google.chrome" falls to other with no features, like an unknown or empty id. Opera is in
// the chromium family yet has no profiles. Safari supports profiles, but canFindProfiles is false
// for both Safari rows.
TEST(Browsers, TableAnswersPerIdentifier)
{
    struct Case {
        const char *id;
        BrowserFamily family;
        bool supportsPrivate;
        bool supportsProfiles;
        bool canFindProfiles;
    };
    const Case cases[] = {
        {"com.google.Chrome", BrowserFamily::chromium, true, true, true},
        {"com.microsoft.edgemac.Canary", BrowserFamily::chromium, true, true, true},
        {"company.thebrowser.Browser", BrowserFamily::chromium, true, true, true},
        {"com.operasoftware.Opera", BrowserFamily::chromium, true, false, false},
        {"org.mozilla.nightly", BrowserFamily::firefox, true, true, true},
        {"com.apple.Safari", BrowserFamily::safari, true, true, false},
        {"com.apple.SafariTechnologyPreview", BrowserFamily::safari, true, true, false},
        {"com.google.chrome", BrowserFamily::other, false, false, false},
        {"org.example.Browser", BrowserFamily::other, false, false, false},
        {"", BrowserFamily::other, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Browsers::family(c.id), c.family);
        EXPECT_EQ(Browsers::supportsPrivate(c.id), c.supportsPrivate);
        EXPECT_EQ(Browsers::supportsProfiles(c.id), c.supportsProfiles);
        EXPECT_EQ(Browsers::canFindProfiles(c.id), c.canFindProfiles);
    }
    // known() holds 20 rows but knownNames() only 10 entries, so a display name is stored for just
    // some identifiers. Adding or removing a row means revisiting both counts.
    EXPECT_EQ(Browsers::known().size(), 20U);
    EXPECT_EQ(Browsers::knownNames().size(), 10U);
    EXPECT_EQ(Browsers::knownNames().at("org.mozilla.firefoxdeveloperedition"), "Firefox Developer Edition");
}

// dataFolderCandidates returns folders relative to home, in the order they are tried. An empty
// list means no data folder is known, as for Opera, Safari and unknown ids.
TEST(Browsers, DataFoldersAreBelowHome)
{
    struct Case {
        const char *id;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {"com.google.Chrome", {".config/google-chrome"}},
        {"com.google.Chrome.dev", {".config/google-chrome-unstable"}},
        {"org.chromium.Chromium", {".config/chromium"}},
        {"com.brave.Browser.beta", {".config/BraveSoftware/Brave-Browser-Beta"}},
        {"com.microsoft.edgemac.Dev", {".config/microsoft-edge-dev"}},
        {"com.vivaldi.Vivaldi", {".config/vivaldi"}},
        // the older folder is used while it exists
        {"org.mozilla.firefox", {".mozilla/firefox", ".config/mozilla/firefox"}},
        {"com.operasoftware.Opera", {}},
        {"com.apple.Safari", {}},
        {"org.example.Browser", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Browsers::dataFolderCandidates(c.id), c.folders);
    }
    // Checks every row of the table, not just the cases above. A data folder, where present, must
    // not start with '/', so it is always joined below home rather than replacing it.
    for (const auto &[id, row] : Browsers::known()) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(row.dataFolder && row.dataFolder->starts_with('/'));
    }
}

// isStrayCopy judges by path components. A component starting with a dot, Library/Caches (matched
// case-sensitively, as the lowercase row shows), DerivedData, PersistentDownloads or .cache marks
// a copy as stray. "My.app.backup" is not stray because its dot is not at the start. An empty path
// is not stray.
TEST(Browsers, StrayCopies)
{
    struct Case {
        const char *path;
        bool stray;
    };
    const Case cases[] = {
        {"/Applications/.old/Browser.app", true},
        {"/Users/u/Library/Caches/x/Browser.app", true},
        {"/Users/u/library/caches/x/Browser.app", false},
        {"/Applications/My.app.backup/Browser.app", false},
        {"/x/DerivedData/B/Browser.app", true},
        {"/x/PersistentDownloads/Browser.app", true},
        {"/Applications/Browser.app", false},
        // the per-user and Flatpak data folders are hidden folders themselves: only what is below applications counts
        {"/home/u/.local/share/applications/firefox.desktop", false},
        {"/home/u/.local/share/flatpak/exports/share/applications/org.mozilla.firefox.desktop", false},
        {"/usr/share/applications/google-chrome.desktop", false},
        {"/home/u/.local/share/applications/.old/firefox.desktop", true},
        {"/usr/share/applications/x/Library/Caches/y.desktop", true},
        {"/home/u/.cache/firefox.desktop", true},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Browsers::isStrayCopy(c.path), c.stray);
    }
}

// list() groups candidates by id, and each id keeps the place where it first appeared. The kept
// copy is the one whose path the preferred map names, else the first non-stray copy, else the
// first copy. Entries for selfID, selfID plus ".debug", or selfID without its ".debug" are
// dropped.
TEST(Browsers, ListKeepsOneCopyPerIdentifier)
{
    // Three copies of "b" that differ only by path. The cached and hidden ones are stray by
    // isStrayCopy's rules; the installed one is not.
    const AppInfo cached{"b", "B", "/Users/u/Library/Caches/B.app"};
    const AppInfo installed{"b", "B", "/Applications/B.app"};
    const AppInfo hiddenCopy{"b", "B", "/Applications/.trash/B.app"};
    struct Case {
        const char *name;
        std::vector<AppInfo> candidates;
        std::map<std::string, std::string> preferred;
        std::string selfID;
        std::vector<AppInfo> expected;
    };
    const AppInfo a{"a", "A", "/Applications/A.app"};
    const AppInfo c{"c", "C", "/Applications/C.app"};
    // Trace of "groups follow first appearance": c and a take the first two places. b's first copy
    // (cached) fixes b's slot third, and the second c folds into the first. installed then
    // replaces cached as b's copy because it is not stray, giving c, a, installed.
    const Case cases[] = {
        {"preferred path wins whatever the order", {a, installed, cached}, {{"b", cached.path}}, self, {a, cached}},
        {"first copy not stray", {cached, installed, c}, {}, self, {installed, c}},
        {"preferred path among none of the copies", {cached, installed}, {{"b", "/elsewhere"}}, self, {installed}},
        {"all stray: the first", {hiddenCopy, cached}, {}, self, {hiddenCopy}},
        {"groups follow first appearance", {c, a, cached, c, installed}, {}, self, {c, a, installed}},
        {"self and its debug build left out",
            {AppInfo{self, "Brantle", "/p"}, a, AppInfo{self + ".debug", "Brantle", "/q"}},
            {},
            self,
            {a}},
        {"release build left out of the debug build's list",
            {AppInfo{self, "Brantle", "/p"}, a},
            {},
            self + ".debug",
            {a}},
        {"nothing", {}, {}, self, {}},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(Browsers::list(tc.candidates, tc.preferred, tc.selfID), tc.expected);
    }
}

// ordered() puts the user's order first, deduplicated, then Safari, then the rest. The rest are
// compared by name, locale-aware and ignoring case, with digit runs read as numbers. visible()
// keeps that order but drops hidden ids and any stray copy that shown doesn't name; hidden wins
// over shown.
TEST(Browsers, OrderHiddenAndVisible)
{
    // a fixed locale: the order follows the user's language
    gantrix::Text::setCollationLocale("en_US");
    const AppInfo safari{"com.apple.Safari", "Safari", "/Applications/Safari.app"};
    const AppInfo preview{"com.apple.SafariTechnologyPreview", "Safari Technology Preview", "/Applications/STP.app"};
    const AppInfo a{"a", "Alpha", "/Applications/Alpha.app"};
    const AppInfo b{"b", "beta", "/Applications/beta.app"};
    const AppInfo c{"c", "Gamma", "/Applications/Gamma.app"};
    const AppInfo v10{"v10", "Browser 10", "/Applications/B10.app"};
    const AppInfo v2{"v2", "Browser 2", "/Applications/B2.app"};
    // This path lies under a hidden folder, so visible() leaves "s" out unless prefs.shown names
    // it.
    const AppInfo stray{"s", "Stray", "/Applications/.old/Stray.app"};

    struct Case {
        const char *name;
        std::vector<AppInfo> apps;
        BrowserPrefs prefs;
        std::vector<std::string> ordered;
        std::vector<std::string> visible;
    };
    // Trace of "numbers by value": "Browser 2" sorts before "Browser 10" because 2 is less than
    // 10, though character by character '1' comes before '2'. In the first case, Safari Technology
    // Preview sorts after Gamma by name, since only Safari itself is lifted.
    const Case cases[] = {
        {"no order: Safari first, then by name ignoring case",
            {c, b, preview, a, safari},
            {},
            {"com.apple.Safari", "a", "b", "c", "com.apple.SafariTechnologyPreview"},
            {"com.apple.Safari", "a", "b", "c", "com.apple.SafariTechnologyPreview"}},
        {"numbers by value", {v10, v2}, {}, {"v2", "v10"}, {"v2", "v10"}},
        {"user order, then Safari, then the rest",
            {a, b, c, safari},
            prefsWith({"b", "a"}),
            {"b", "a", "com.apple.Safari", "c"},
            {"b", "a", "com.apple.Safari", "c"}},
        {"an identifier listed twice keeps its first place",
            {a, b, c},
            prefsWith({"c", "a", "c", "b"}),
            {"c", "a", "b"},
            {"c", "a", "b"}},
        {"hidden beats shown; stray copies hidden unless shown",
            {a, b, stray},
            prefsWith({}, {"a"}, {"a"}),
            {"a", "b", "s"},
            {"b"}},
        {"a shown stray copy is visible", {a, stray}, prefsWith({}, {}, {"s"}), {"a", "s"}, {"a", "s"}},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(ids(Browsers::ordered(tc.apps, tc.prefs)), tc.ordered);
        EXPECT_EQ(ids(Browsers::visible(tc.apps, tc.prefs)), tc.visible);
    }
    // Sets the collation locale back so later tests in the process don't inherit en_US.
    gantrix::Text::setCollationLocale("");
}

// choices() yields, for each app in the given order, one choice without a profile, then one per
// profile that isn't hidden, in stored order. A choice's id is the app id, "|", then the profile
// id. label() joins the app name and the profile title with ", ".
TEST(Browsers, ChoicesListEachAppThenItsShownProfiles)
{
    const AppInfo chrome{"com.google.Chrome", "Google Chrome", "/usr/share/applications/google-chrome.desktop"};
    const AppInfo firefox{"org.mozilla.firefox", "Firefox", "/usr/share/applications/firefox.desktop"};
    BrowserPrefs prefs;
    // Profile 1, the entry with both flags set, yields no choice, as the expected list shows.
    // Default and Profile 2 keep their stored order whatever their flags.
    prefs.profiles["com.google.Chrome"] = {
        {"Default", "Personal", true, false},
        {"Profile 1", "Old", true, true},
        {"Profile 2", "Work", false, false},
    };
    // a browser's only profile is a choice too
    const AppInfo chromium{"org.chromium.Chromium", "Chromium", "/usr/share/applications/chromium.desktop"};
    prefs.profiles["org.chromium.Chromium"] = {{"Default", "Your Chromium", true, false}};
    // Firefox has no stored profiles, so it yields only its app choice. Apps keep the order they
    // are passed in rather than being sorted.
    const auto choices = Browsers::choices({firefox, chrome, chromium}, prefs);

    struct Expected {
        std::string id;
        std::string title;
        std::string appName;
        std::string label;
        std::optional<std::string> profile;
    };
    const std::vector<Expected> expected{
        {"org.mozilla.firefox|", "Firefox", "Firefox", "Firefox", std::nullopt},
        {"com.google.Chrome|", "Google Chrome", "Google Chrome", "Google Chrome", std::nullopt},
        {"com.google.Chrome|Default", "Personal", "Google Chrome", "Google Chrome, Personal", "Default"},
        {"com.google.Chrome|Profile 2", "Work", "Google Chrome", "Google Chrome, Work", "Profile 2"},
        {"org.chromium.Chromium|", "Chromium", "Chromium", "Chromium", std::nullopt},
        {"org.chromium.Chromium|Default", "Your Chromium", "Chromium", "Chromium, Your Chromium", "Default"},
    };
    ASSERT_EQ(choices.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(choices[i].id(), expected[i].id);
        EXPECT_EQ(choices[i].title, expected[i].title);
        EXPECT_EQ(choices[i].appName, expected[i].appName);
        EXPECT_EQ(choices[i].label(), expected[i].label);
        EXPECT_EQ(choices[i].target.profile, expected[i].profile);
        EXPECT_FALSE(choices[i].target.privateWindow);
        EXPECT_FALSE(choices[i].target.background);
    }
    // choicesForApp builds the same per-app list that choices() strings together; with no stored
    // profiles, Firefox gets only its own entry.
    EXPECT_EQ(Browsers::choicesForApp(firefox, prefs).size(), 1U);

    // Uses std::hash for Browsers::Choice. Inserting Firefox's choice again, built by
    // choicesForApp, must not grow the set, so equal choices hash and compare equal whichever call
    // built them.
    std::unordered_set<Browsers::Choice> distinct(choices.begin(), choices.end());
    distinct.insert(Browsers::choicesForApp(firefox, prefs).front());
    EXPECT_EQ(distinct.size(), expected.size());
}

// spokenLabels adds a profile's id only where two choices would otherwise read the same. Two
// Chromium profiles titled "Work" read apart as "Profile 1" and "Profile 7". Firefox's "Work"
// already differs by app name, and a hidden twin is no choice, so it causes no clash.
TEST(Browsers, ChoicesThatWouldReadAlikeAreSpokenWithTheirFolders)
{
    const AppInfo chromium{"org.chromium.Chromium", "Chromium", "/usr/share/applications/chromium.desktop"};
    const AppInfo firefox{"org.mozilla.firefox", "Firefox", "/usr/share/applications/firefox.desktop"};
    struct Case {
        const char *name;
        std::vector<Profile> chromium;
        std::vector<std::string> spoken;
    };
    const Case cases[] = {
        {"one named by the browser, one typed by the same name",
            {{"Profile 1", "Work", true, false}, {"Profile 7", "Work", false, false}},
            {"Firefox", "Firefox, Work", "Chromium", "Chromium, Work, Profile 1", "Chromium, Work, Profile 7"}},
        {"a name shared with another browser's profile reads apart already",
            {{"Profile 1", "Work", true, false}, {"Default", "Home", true, false}},
            {"Firefox", "Firefox, Work", "Chromium", "Chromium, Work", "Chromium, Home"}},
        {"a hidden twin is no choice",
            {{"Profile 1", "Work", true, false}, {"Profile 7", "Work", false, true}},
            {"Firefox", "Firefox, Work", "Chromium", "Chromium, Work"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BrowserPrefs prefs;
        // Firefox's one profile, typed by hand, is titled "Work" in every case, so each case tests
        // how Chromium's "Work" reads against it.
        prefs.profiles["org.mozilla.firefox"] = {{"work", "Work", false, false}};
        prefs.profiles["org.chromium.Chromium"] = c.chromium;
        EXPECT_EQ(Browsers::spokenLabels(Browsers::choices({firefox, chromium}, prefs)), c.spoken);
    }
}

// After the app's own choice, choicesForApp offers each shown profile in stored order. That holds
// whether the profile was typed or found in the browser's files, even when it is the only one.
// Hidden profiles are left out, so a lone hidden profile leaves just the app choice.
TEST(Browsers, EveryShownProfileIsAChoiceTheOnlyOneIncluded)
{
    const AppInfo firefox{"org.mozilla.firefox", "Firefox", "/usr/share/applications/firefox.desktop"};
    const Profile work{"/srv/ff/work", "Work", false, false};
    const Profile own{"abc.default-release", "default-release", true, false};
    const Profile otherFound{"xyz.old", "old", true, false};
    // Takes the profile by value and sets hidden on the copy, so the shared constants stay
    // unchanged for the other cases.
    const auto hidden = [](Profile profile) {
        profile.hidden = true;
        return profile;
    };
    struct Case {
        const char *name;
        std::vector<Profile> stored;
        std::vector<std::string> offered;
    };
    const std::vector<Case> cases{
        {"one profile added by hand", {work}, {"/srv/ff/work"}},
        {"the one profile in the browser's own files", {own}, {"abc.default-release"}},
        {"that one hidden", {hidden(own)}, {}},
        {"the browser's own shown and a typed one hidden", {own, hidden(work)}, {"abc.default-release"}},
        {"the browser's own and a typed one, both shown", {own, work}, {"abc.default-release", "/srv/ff/work"}},
        {"two of its own, one hidden", {own, hidden(otherFound)}, {"abc.default-release"}},
        {"two of its own, both shown", {own, otherFound}, {"abc.default-release", "xyz.old"}},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        BrowserPrefs prefs;
        prefs.profiles[firefox.id] = tc.stored;
        const auto choices = Browsers::choicesForApp(firefox, prefs);
        // ASSERT ends this case on an empty result, before begin() + 1 below could step past
        // end().
        ASSERT_FALSE(choices.empty());
        EXPECT_EQ(choices.front().id(), "org.mozilla.firefox|");
        std::vector<std::string> offered;
        // Starts after the first choice, the app's own. "(none)" marks a later choice lacking a
        // profile, so such a mismatch shows in the failure.
        for (auto at = choices.begin() + 1; at != choices.end(); ++at) {
            offered.push_back(at->target.profile.value_or("(none)"));
        }
        EXPECT_EQ(offered, tc.offered);
    }
}

// lastResort takes the desktop's web handler when it names another app, even if that app is not
// listed first. Otherwise it takes the first listed browser other than selfID, else none. An empty
// handler counts as none.
TEST(Browsers, LastResortIsAnInstalledBrowserOrNone)
{
    const AppInfo firefox{"org.mozilla.firefox", "Firefox", "/usr/share/applications/firefox.desktop"};
    const AppInfo chromium{"org.chromium.Chromium", "Chromium", "/usr/share/applications/chromium.desktop"};
    const AppInfo own{self, "Brantle", "/usr/share/applications/com.gantrix.Brantle.desktop"};
    struct Case {
        const char *label;
        std::optional<std::string> desktopHandler;
        std::vector<AppInfo> browsers;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"the desktop's own web handler", "org.chromium.Chromium", {firefox, chromium}, "org.chromium.Chromium"},
        {"the desktop names this application", self, {own, firefox}, "org.mozilla.firefox"},
        {"the desktop names none", std::nullopt, {firefox, chromium}, "org.mozilla.firefox"},
        {"an empty handler", "", {chromium}, "org.chromium.Chromium"},
        {"no other browser", self, {own}, std::nullopt},
        {"nothing at all", std::nullopt, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Browsers::lastResort(c.desktopHandler, c.browsers, self), c.expected);
    }

    // the fallback browser, else the safety net, else none: never a browser that isn't installed
    BrantleSettings settings;
    EXPECT_EQ(Browsers::webFallbackApp(settings, {}), std::nullopt);
    EXPECT_EQ(Browsers::webFallbackApp(settings, {{"web", "org.mozilla.firefox"}}), "org.mozilla.firefox");
    settings.fallbacks["web"] = Fallback{false, Target{"org.chromium.Chromium", std::nullopt, false, false}};
    EXPECT_EQ(Browsers::webFallbackApp(settings, {{"web", "org.mozilla.firefox"}}), "org.chromium.Chromium");
}

} // namespace
} // namespace brantle
