// Tests of BrowserInstall: telling native, Snap and Flatpak apart, and the data folders each reaches.
#include "BrantleCore/BrowserInstall.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/FirefoxProfiles.h"
#include "BrantleCore/LaunchPlan.h"

namespace brantle
{
namespace
{

namespace fs = std::filesystem;
using Kind = BrowserInstall::Kind;

TEST(BrowserInstall, TellsTheInstallFromWhereItsDesktopEntryLives)
{
    struct Case {
        std::string_view desktopFile;
        BrowserInstall install;
    };
    // A Snap's name is the part of the file name before "_", with "+" turned into "_" (so
    // "firefox+esr" becomes "firefox_esr"). A Flatpak's name is the file name without ".desktop".
    // Anything else reads as a native install: an entry outside those folders, a name with no "_"
    // or an empty prefix, "..", a subfolder, an extra suffix, or an empty path.
    const Case cases[] = {
        {"/var/lib/snapd/desktop/applications/firefox_firefox.desktop", {Kind::snap, "firefox"}},
        {"/var/lib/snapd/desktop/applications/chromium_chromium.desktop", {Kind::snap, "chromium"}},
        {"/var/lib/snapd/desktop/applications/firefox+esr_firefox.desktop", {Kind::snap, "firefox_esr"}},
        {"/var/lib/flatpak/exports/share/applications/org.mozilla.firefox.desktop",
            {Kind::flatpak, "org.mozilla.firefox"}},
        {"/home/u/.local/share/flatpak/exports/share/applications/com.google.Chrome.desktop",
            {Kind::flatpak, "com.google.Chrome"}},
        {"/usr/share/applications/firefox.desktop", {}},
        {"/home/u/.local/share/applications/firefox_firefox.desktop", {}},
        {"/var/lib/snapd/desktop/applications/firefox.desktop", {}},
        {"/var/lib/snapd/desktop/applications/_firefox.desktop", {}},
        {"/var/lib/flatpak/exports/share/applications/..desktop", {}},
        {"/var/lib/flatpak/exports/share/applications/sub/org.x.App.desktop", {}},
        {"/var/lib/flatpak/exports/share/applications/org.x.App.desktop.bak", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.desktopFile);
        // A default-constructed `BrowserInstall` is what a native install compares equal to.
        EXPECT_EQ(BrowserInstall::fromDesktopFile(c.desktopFile), c.install);
    }
}

TEST(BrowserInstall, DataFoldersLieInsideTheSandbox)
{
    struct Case {
        BrowserInstall install;
        std::string_view bundleId;
        std::vector<std::string> folders;
    };
    // Folders are relative to home. A native Firefox has two candidates and Chrome has one. A Snap
    // tries `.snap/data/<name>/...` before `snap/<name>/...`, using "common" for firefox and
    // chromium and "current" for brave and firefox_esr. A Flatpak uses `.var/app/<id>/`, with
    // "config" in place of ".config". A browser without known folders gives an empty list.
    const Case cases[] = {
        {{}, "org.mozilla.firefox", {".mozilla/firefox", ".config/mozilla/firefox"}},
        {{}, "com.google.Chrome", {".config/google-chrome"}},
        {{Kind::snap, "firefox"},
            "org.mozilla.firefox",
            {".snap/data/firefox/common/.mozilla/firefox", "snap/firefox/common/.mozilla/firefox"}},
        {{Kind::snap, "chromium"},
            "org.chromium.Chromium",
            {".snap/data/chromium/common/chromium", "snap/chromium/common/chromium"}},
        {{Kind::snap, "brave"},
            "com.brave.Browser",
            {".snap/data/brave/current/.config/BraveSoftware/Brave-Browser",
                "snap/brave/current/.config/BraveSoftware/Brave-Browser"}},
        {{Kind::snap, "firefox_esr"},
            "org.mozilla.firefox",
            {".snap/data/firefox_esr/current/.mozilla/firefox",
                ".snap/data/firefox_esr/current/.config/mozilla/firefox",
                "snap/firefox_esr/current/.mozilla/firefox",
                "snap/firefox_esr/current/.config/mozilla/firefox"}},
        {{Kind::flatpak, "org.mozilla.firefox"},
            "org.mozilla.firefox",
            {".var/app/org.mozilla.firefox/.mozilla/firefox", ".var/app/org.mozilla.firefox/config/mozilla/firefox"}},
        {{Kind::flatpak, "com.google.Chrome"},
            "com.google.Chrome",
            {".var/app/com.google.Chrome/config/google-chrome"}},
        {{Kind::flatpak, "org.chromium.Chromium"},
            "org.chromium.Chromium",
            {".var/app/org.chromium.Chromium/config/chromium"}},
        {{Kind::flatpak, "com.operasoftware.Opera"}, "com.operasoftware.Opera", {}},
        {{Kind::snap, "firefox"}, "com.apple.Safari", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.bundleId) + " as " + c.install.name);
        EXPECT_EQ(c.install.dataFolders(c.bundleId), c.folders);
    }
}

TEST(BrowserInstall, HandsASandboxedFirefoxOnlyProfilesItCanReach)
{
    BrowserPrefs prefs;
    // The first known profile has a folder id and a plain name. The second has a name, "/odd",
    // that looks like a path, which tests whether a name can be mistaken for a folder.
    prefs.profiles["org.mozilla.firefox"] = {
        Profile{"/home/u/.mozilla/firefox/ab.default-release", "default-release", true, false},
        Profile{"/home/u/.mozilla/firefox/cd.unnamed", "/odd", true, false},
    };
    const auto firefox = [](std::string profile) {
        return Target{"org.mozilla.firefox", std::move(profile), true, false};
    };
    const BrowserInstall snap{Kind::snap, "firefox"};
    const BrowserInstall flatpak{Kind::flatpak, "org.mozilla.firefox"};
    struct Case {
        std::string_view what;
        BrowserInstall install;
        Target target;
        std::optional<std::string> profile;
    };
    // A native install keeps any profile. Sandboxed installs keep folders inside their own
    // sandbox. A native folder of a known profile is swapped for that profile's name. A path
    // escaping through "..", another sandbox's folder, or a profile whose name looks like a folder
    // gives no profile at all. Typed names and non-Firefox profile names pass through unchanged.
    const Case cases[] = {
        {"native takes any folder", {}, firefox("/srv/ff/x"), "/srv/ff/x"},
        {"inside the Snap",
            snap,
            firefox("/home/u/snap/firefox/common/.mozilla/firefox/x"),
            "/home/u/snap/firefox/common/.mozilla/firefox/x"},
        {"inside the Flatpak",
            flatpak,
            firefox("/home/u/.var/app/org.mozilla.firefox/.mozilla/firefox/x"),
            "/home/u/.var/app/org.mozilla.firefox/.mozilla/firefox/x"},
        {"native folder by its name", snap, firefox("/home/u/.mozilla/firefox/ab.default-release"), "default-release"},
        {"leading out of the sandbox",
            flatpak,
            firefox("/home/u/.var/app/org.mozilla.firefox/../../.mozilla/firefox/ab.default-release"),
            std::nullopt},
        {"another sandbox", flatpak, firefox("/home/u/snap/firefox/common/.mozilla/firefox/x"), std::nullopt},
        {"a name that looks like a folder", snap, firefox("/home/u/.mozilla/firefox/cd.unnamed"), std::nullopt},
        {"a typed name", snap, firefox("Work"), "Work"},
        {"Chromium folder names", flatpak, Target{"com.google.Chrome", "Profile 1", false, false}, "Profile 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the profile may change; the app and the private-window flag must come through as
        // given.
        const Target usable = c.install.usable(c.target, "/home/u", prefs);
        EXPECT_EQ(usable.profile, c.profile);
        EXPECT_EQ(usable.app, c.target.app);
        EXPECT_EQ(usable.privateWindow, c.target.privateWindow);
    }

    // the name reaches the browser as its profile switch
    const auto link = gantrix::Url::parse("https://example.com/").value();
    // The native folder is handed to the snap as the name "default-release", so the launch gets
    // "-P default-release" ahead of the private-window switch and the link.
    const auto plan =
        Launch::plan(snap.usable(firefox("/home/u/.mozilla/firefox/ab.default-release"), "/home/u", prefs),
            link,
            std::nullopt);
    const auto *launch = std::get_if<LaunchPlan::Launch>(&plan.value);
    ASSERT_NE(launch, nullptr);
    EXPECT_EQ(launch->arguments,
        (std::vector<std::string>{"-P", "default-release", "-private-window", "https://example.com/"}));
}

// A home holding a leftover native Firefox folder beside the folders of each sandboxed install.
class SandboxedHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // `mkdtemp` replaces the "XXXXXX" in place, so the pattern must be a writable array, and a
        // null result means no folder was made.
        char pattern[] = "/tmp/brantle-sandboxes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_home = pattern;
        for (const char *folder : {".mozilla/firefox",
                 "snap/firefox/common/.mozilla/firefox",
                 ".var/app/org.mozilla.firefox/.mozilla/firefox"}) {
            fs::create_directories(m_home / folder);
            // The same profiles.ini is written to all three folders, so only the folder that a
            // profile id points into shows which one was read.
            std::ofstream(m_home / folder / "profiles.ini") << "[Profile0]\nName=main\nIsRelative=1\nPath=ab.main\n";
        }
    }
    // The whole temporary home is removed after each test, so no test sees another test's folders.
    void TearDown() override { fs::remove_all(m_home); }

    // the first of the install's data folders that exists, as the application picks it
    std::optional<fs::path> dataFolder(const BrowserInstall &install) const
    {
        // The order of `dataFolders` decides the result, because the first folder that exists
        // wins.
        for (const std::string &folder : install.dataFolders("org.mozilla.firefox")) {
            if (fs::exists(m_home / folder)) {
                return m_home / folder;
            }
        }
        return std::nullopt;
    }

    fs::path m_home;
};

TEST_F(SandboxedHome, EachInstallReadsItsOwnFolderAndStartsWithWhatItFindsThere)
{
    struct Case {
        std::string_view desktopFile;
        std::string_view folder;
    };
    const Case cases[] = {
        {"/usr/share/applications/firefox.desktop", ".mozilla/firefox"},
        {"/var/lib/snapd/desktop/applications/firefox_firefox.desktop", "snap/firefox/common/.mozilla/firefox"},
        {"/var/lib/flatpak/exports/share/applications/org.mozilla.firefox.desktop",
            ".var/app/org.mozilla.firefox/.mozilla/firefox"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.desktopFile);
        const BrowserInstall install = BrowserInstall::fromDesktopFile(c.desktopFile);
        const auto folder = dataFolder(install);
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(*folder, m_home / c.folder);

        std::ifstream in(*folder / "profiles.ini");
        const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        BrowserPrefs prefs;
        prefs.profiles["org.mozilla.firefox"] = FirefoxProfiles::read(ini, {}, *folder);
        const std::string id = prefs.profiles["org.mozilla.firefox"].at(0).id;
        // The relative path in profiles.ini is joined onto the folder that was read, so the id is
        // that folder's absolute "ab.main".
        EXPECT_EQ(id, (m_home / c.folder / "ab.main").string());
        // a profile read from the install's own folder is handed over as that folder
        EXPECT_EQ(install.usable(Target{"org.mozilla.firefox", id, false, false}, m_home.string(), prefs).profile, id);
    }

    // a Flatpak that was never started: the native folder is not taken for it
    fs::remove_all(m_home / ".var");
    // Once the Flatpak folder is gone, nothing is found for it, even though the native
    // `.mozilla/firefox` still exists in the same home.
    EXPECT_EQ(dataFolder(BrowserInstall{Kind::flatpak, "org.mozilla.firefox"}), std::nullopt);
}

} // namespace
} // namespace brantle
