// Tests of Profiles: merging readings with hidden and hand-added profiles, and typed profile paths.
#include "BrantleCore/Profiles.h"

#include <gtest/gtest.h>

namespace brantle
{
namespace
{

// Reading the third value as found and the fourth as hidden, merge returns the found profiles in
// found order with their new names, each taking the hidden flag of the first saved profile with
// its id, then the saved hand-added profiles not found now. Saved profiles that were found before
// but are missing now are dropped, and duplicate ids in the found list are both kept. With nothing
// found, only hand-added profiles remain.
TEST(Profiles, MergeKeepsHiddenFlagsAndHandAddedProfiles)
{
    struct Case {
        const char *name;
        std::vector<Profile> saved;
        std::vector<Profile> found;
        std::vector<Profile> expected;
    };
    const Case cases[] = {
        {"hand-added profile found now: found, hidden kept",
            {{"Work", "My work", false, true}},
            {{"Work", "Work", true, false}},
            {{"Work", "Work", true, true}}},
        {"found profile gone from the browser is dropped",
            {{"Default", "Me", true, false}, {"Profile 1", "Old", true, false}},
            {{"Default", "Me", true, false}},
            {{"Default", "Me", true, false}}},
        {"hidden found profile stays hidden",
            {{"Default", "Me", true, true}},
            {{"Default", "Renamed", true, false}},
            {{"Default", "Renamed", true, true}}},
        {"hand-added not found stays, after the found ones",
            {{"Typed", "Typed", false, false}, {"Default", "Me", true, false}},
            {{"Default", "Me", true, false}, {"Profile 2", "New", true, false}},
            {{"Default", "Me", true, false}, {"Profile 2", "New", true, false}, {"Typed", "Typed", false, false}}},
        {"first saved duplicate counts",
            {{"A", "a", true, true}, {"A", "a", true, false}},
            {{"A", "a", true, false}},
            {{"A", "a", true, true}}},
        {"found duplicates are kept",
            {},
            {{"A", "1", true, false}, {"A", "2", true, false}},
            {{"A", "1", true, false}, {"A", "2", true, false}}},
        {"nothing found keeps only hand-added",
            {{"A", "a", true, false}, {"B", "b", false, true}},
            {},
            {{"B", "b", false, true}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Profiles::merge(c.saved, c.found), c.expected);
    }
}

// manual trims blanks from the id and the typed name, uses the id as the name when the name is
// empty, and gives nullopt for an empty or all-blank id whatever the name. For chromium, a pasted
// path under a known browser data folder, Snap and Flatpak ones included, is cut to its last
// component, so "/home/u/.config/google-chrome/Profile 2/" becomes "Profile 2"; a path elsewhere,
// such as /srv/chrome, stays whole. Firefox keeps any path, even under a Snap.
TEST(Profiles, ManualTrimsAndReducesPastedChromiumPaths)
{
    struct Case {
        const char *name;
        const char *id;
        const char *typedName;
        BrowserFamily family;
        std::optional<Profile> expected;
    };
    const Case cases[] = {
        {"blanks around the id",
            "  Profile 2 \n",
            "",
            BrowserFamily::chromium,
            Profile{"Profile 2", "Profile 2", false, false}},
        {"typed name kept, trimmed",
            "Default",
            " \tMe\n",
            BrowserFamily::chromium,
            Profile{"Default", "Me", false, false}},
        {"pasted macOS-style path",
            "/Users/u/Library/Application Support/Google/Chrome/Profile 2",
            "",
            BrowserFamily::chromium,
            Profile{"Profile 2", "Profile 2", false, false}},
        {"pasted Linux path",
            "/home/u/.config/google-chrome/Profile 2/",
            "Work",
            BrowserFamily::chromium,
            Profile{"Profile 2", "Work", false, false}},
        {"pasted Snap path",
            "/home/u/snap/chromium/common/chromium/Profile 3",
            "",
            BrowserFamily::chromium,
            Profile{"Profile 3", "Profile 3", false, false}},
        {"pasted Flatpak path",
            "/home/u/.var/app/com.google.Chrome/config/google-chrome/Default",
            "",
            BrowserFamily::chromium,
            Profile{"Default", "Default", false, false}},
        {"a Firefox profile in a Snap stays a path",
            "/home/u/snap/firefox/common/.mozilla/firefox/ab.default",
            "Main",
            BrowserFamily::firefox,
            Profile{"/home/u/snap/firefox/common/.mozilla/firefox/ab.default", "Main", false, false}},
        {"other paths stay whole",
            "/srv/chrome/Profile 2",
            "",
            BrowserFamily::chromium,
            Profile{"/srv/chrome/Profile 2", "/srv/chrome/Profile 2", false, false}},
        {"firefox keeps the path",
            "/home/u/.config/mozilla/firefox/abc.default",
            "FF",
            BrowserFamily::firefox,
            Profile{"/home/u/.config/mozilla/firefox/abc.default", "FF", false, false}},
        {"only blanks", "   \n ", "Name", BrowserFamily::chromium, std::nullopt},
        {"empty", "", "", BrowserFamily::safari, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Profiles::manual(c.id, c.typedName, c.family), c.expected);
    }
}

// Joining drops the slashes at the seam and a trailing slash of the component, so "/r" + "/a/" is
// "/r/a"; an empty component returns the folder, and "/" + "a" is "/a" with no doubled slash.
TEST(Profiles, PathComponents)
{
    struct Case {
        const char *folder;
        const char *component;
        const char *joined;
    };
    const Case joins[] = {
        {"/r", "a", "/r/a"},
        {"/r/", "Profiles/abc.default", "/r/Profiles/abc.default"},
        {"/r", "/a/", "/r/a"},
        {"/", "a", "/a"},
        {"/r", "", "/r"},
    };
    for (const auto &c : joins) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.component);
        EXPECT_EQ(Profiles::appendingPathComponent(c.folder, c.component), c.joined);
    }
    struct Last {
        const char *path;
        const char *last;
    };
    // lastPathComponent ignores a trailing slash, while "/" and "" come back unchanged and a path
    // with no slash is its own last component.
    const Last lasts[] = {
        {"Profiles/abc.default", "abc.default"},
        {"abc/", "abc"},
        {"/", "/"},
        {"", ""},
        {"plain", "plain"},
    };
    for (const auto &c : lasts) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Profiles::lastPathComponent(c.path), c.last);
    }
}

} // namespace
} // namespace brantle
