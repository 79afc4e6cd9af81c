// Tests of LaunchPlan: plans by browser family, the link as one argument, and profiles kept safe.
#include "BrantleCore/LaunchPlan.h"

#include <gtest/gtest.h>

namespace brantle
{
namespace
{

// The text must parse, since value() on a failed parse yields no Url to build expected plans from.
gantrix::Url url(std::string_view text)
{
    return gantrix::Url::parse(text).value();
}

// The same link is used in every case, so expected plans can be built before Launch::plan runs.
const gantrix::Url link = url("https://example.com/a?b=1&c=2");
const std::string linkText = link.absoluteString();

Target target(std::string app,
    std::optional<std::string> profile = std::nullopt,
    bool privateWindow = false,
    bool background = false)
{
    return Target{std::move(app), std::move(profile), privateWindow, background};
}

// Expected plan that hands the link to the app with no arguments. activate false stands for a
// target that opens behind other windows.
LaunchPlan open(std::string app, bool activate = true)
{
    return LaunchPlan{LaunchPlan::Open{link, std::move(app), activate}};
}

// Expected plan for a command-line launch. The link text is appended after all switches, so it is
// always the final argument.
LaunchPlan launch(std::string app, std::vector<std::string> arguments, bool activate = true)
{
    arguments.push_back(linkText);
    return LaunchPlan{LaunchPlan::Launch{std::move(app), std::move(arguments), activate}};
}

// Launch::plan chooses the plan from the target's app and what the target asks for: a profile, a
// private window, background, and an optional isolation folder.
TEST(LaunchPlan, FollowsTheBrowsersFamily)
{
    struct Case {
        const char *name;
        Target target;
        std::optional<std::string> isolate;
        LaunchPlan expected;
    };
    const std::string chrome = "com.google.Chrome";
    const std::string firefox = "org.mozilla.firefox";
    const std::string opera = "com.operasoftware.Opera";
    const std::string safari = "com.apple.Safari";
    // A chromium target that asks for nothing is opened, not launched. An opera profile alone is
    // dropped. Firefox takes a profile starting with a slash by -profile and a name by -P. The
    // isolation folder and app id are joined with one slash as written, so "/iso/" gives a double
    // slash. For firefox, isolation replaces the profile and adds -no-remote. Safari's private
    // window or profile gets its own plan, and an unknown app is always just opened.
    const Case cases[] = {
        {"chromium, nothing asked: open, not a launch with only the link", target(chrome), std::nullopt, open(chrome)},
        {"chromium profile",
            target(chrome, "Profile 1"),
            std::nullopt,
            launch(chrome, {"--profile-directory=Profile 1"})},
        {"chromium profile behind other windows",
            target(chrome, "Profile 1", false, true),
            std::nullopt,
            launch(chrome, {"--profile-directory=Profile 1"}, false)},
        {"chromium private", target(chrome, std::nullopt, true), std::nullopt, launch(chrome, {"--incognito"})},
        {"edge private",
            target("com.microsoft.edgemac", std::nullopt, true),
            std::nullopt,
            launch("com.microsoft.edgemac", {"--inprivate"})},
        {"chromium profile and private",
            target(chrome, "Default", true),
            std::nullopt,
            launch(chrome, {"--profile-directory=Default", "--incognito"})},
        {"opera profile only", target(opera, "Work"), std::nullopt, open(opera)},
        {"opera private", target(opera, "Work", true), std::nullopt, launch(opera, {"--private"})},
        {"firefox profile path",
            target(firefox, "/home/u/.mozilla/firefox/abc.default"),
            std::nullopt,
            launch(firefox, {"-profile", "/home/u/.mozilla/firefox/abc.default"})},
        {"firefox typed profile", target(firefox, "Work"), std::nullopt, launch(firefox, {"-P", "Work"})},
        {"firefox typed profile and private",
            target(firefox, "Work", true),
            std::nullopt,
            launch(firefox, {"-P", "Work", "-private-window"})},
        {"firefox nothing asked", target(firefox), std::nullopt, open(firefox)},
        {"isolated chromium",
            target(chrome),
            "/iso",
            launch(chrome, {"--user-data-dir=/iso/com.google.Chrome", "--no-first-run", "--no-default-browser-check"})},
        {"isolate joined as written",
            target(chrome, std::nullopt, true),
            "/iso/",
            launch(chrome,
                {"--user-data-dir=/iso//com.google.Chrome",
                    "--no-first-run",
                    "--no-default-browser-check",
                    "--incognito"})},
        {"isolated firefox ignores the profile",
            target(firefox, "Work"),
            "/iso",
            launch(firefox, {"-profile", "/iso/org.mozilla.firefox", "-no-remote"})},
        {"safari private behind other windows",
            target(safari, std::nullopt, true, true),
            std::nullopt,
            LaunchPlan{LaunchPlan::Safari{link, std::nullopt, true}}},
        {"safari profile", target(safari, "Work"), std::nullopt, LaunchPlan{LaunchPlan::Safari{link, "Work", false}}},
        {"safari nothing asked, behind", target(safari, std::nullopt, false, true), std::nullopt, open(safari, false)},
        {"unknown app with profile and private",
            target("org.example.App", "P", true, false),
            "/iso",
            open("org.example.App")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The third argument is the isolation folder; std::nullopt means no separate data folder.
        const LaunchPlan plan = Launch::plan(c.target, link, c.isolate);
        EXPECT_EQ(plan, c.expected);
        // name() is derived from the plan, so equal plans must also report equal names; this
        // checks name() for every kind of plan.
        EXPECT_EQ(plan.name(), c.expected.name());
    }
}

TEST(LaunchPlan, LinkIsOneArgumentAndNeedsAScheme)
{
    // A profile plus a private window gives three arguments: the profile switch, the private
    // switch and the link, which is why the size below is 3.
    const Target chromeProfile = target("com.google.Chrome", "Profile 1", true);
    // a link with blanks, quotes and a shell's special characters stays one element, unchanged
    const gantrix::Url odd = url("https://example.com/a%20b;c$(id)?q='x'&r=%22y%22#frag");
    const auto plan = Launch::plan(chromeProfile, odd, std::nullopt);
    ASSERT_TRUE(plan.debugArgs());
    // The link is the last element and equals absoluteString exactly, with no quoting or escaping
    // added.
    EXPECT_EQ(plan.debugArgs()->back(), odd.absoluteString());
    EXPECT_EQ(plan.debugArgs()->size(), 3U);

    // without a scheme the text could be read as a switch: it is only ever opened
    for (const char *text : {"--headless", "-P", "relative/path"}) {
        SCOPED_TRACE(text);
        // These texts parse as links without a scheme.
        const gantrix::Url noScheme = url(text);
        for (const Target &target : {chromeProfile, target("org.mozilla.firefox", "Work", true)}) {
            const auto withoutScheme = Launch::plan(target, noScheme, std::nullopt);
            // A link without a scheme becomes an activating Open plan whatever profile or private
            // flag the target asks for, so debugArgs has no arguments to show.
            EXPECT_EQ(withoutScheme, (LaunchPlan{LaunchPlan::Open{noScheme, target.app, true}}));
            EXPECT_FALSE(withoutScheme.debugArgs());
        }
    }
}

// Launch::plan throws LaunchRefused for a profile that could be read as a switch or could reach
// outside the data folder. Accepted profiles appear only in the forms these cases show.
TEST(LaunchPlan, ProfileNeverReachesTheCommandLineAsAnOption)
{
    const std::string chrome = "com.google.Chrome";
    const std::string firefox = "org.mozilla.firefox";
    struct Case {
        const char *name;
        Target target;
        std::optional<LaunchPlan> expected; ///< none: refused
    };
    // A chromium directory may start with a dash because it is joined to its switch, but a firefox
    // name after -P may not. A firefox path may hold a dash after a slash.
    const Case cases[] = {
        {"firefox name that is an option", target(firefox, "-no-remote"), std::nullopt},
        {"firefox name starting with a dash", target(firefox, "-evil", true), std::nullopt},
        {"firefox name with a dash inside", target(firefox, "my-work"), launch(firefox, {"-P", "my-work"})},
        {"firefox profile by its path", target(firefox, "/p/-evil"), launch(firefox, {"-profile", "/p/-evil"})},
        // switch and name are one argument: the name can never stand alone
        {"chromium directory starting with a dash",
            target(chrome, "-evil"),
            launch(chrome, {"--profile-directory=-evil"})},
        {"chromium directory climbing out", target(chrome, "../../../../tmp/x"), std::nullopt},
        {"chromium directory with a slash", target(chrome, "Default/x"), std::nullopt},
        {"firefox path climbing out", target(firefox, "/p/../../tmp/x"), std::nullopt},
        {"firefox name with a NUL", target(firefox, std::string("a\0b", 3)), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.expected) {
            EXPECT_THROW((void)Launch::plan(c.target, link, std::nullopt), LaunchRefused);
            continue;
        }
        EXPECT_EQ(Launch::plan(c.target, link, std::nullopt), *c.expected);
    }
}

// profileRefusal returns the reason a profile is refused, or none. Chromium refuses any slash or
// "..", and firefox refuses a leading dash and ".." in a name or path. Safari accepts a leading
// dash. Both chromium and firefox refuse a NUL.
TEST(LaunchPlan, OneRuleForProfilesOfEachFamily)
{
    using enum ProfileRefusal;
    struct Case {
        std::string profile;
        BrowserFamily family;
        std::optional<ProfileRefusal> expected;
    };
    // The other family still refuses "..", even though its plans never pass a profile.
    const Case cases[] = {
        {"Default", BrowserFamily::chromium, std::nullopt},
        {"Profile 2", BrowserFamily::chromium, std::nullopt},
        {"-evil", BrowserFamily::chromium, std::nullopt},
        {"..", BrowserFamily::chromium, leavesDataFolder},
        {"../../../../tmp/x", BrowserFamily::chromium, leavesDataFolder},
        {"a/b", BrowserFamily::chromium, leavesDataFolder},
        {"/home/u/.config/chromium/Default", BrowserFamily::chromium, leavesDataFolder},
        {std::string("a\0b", 3), BrowserFamily::chromium, nulCharacter},
        {"work", BrowserFamily::firefox, std::nullopt},
        {"my-work", BrowserFamily::firefox, std::nullopt},
        {"/home/u/.mozilla/firefox/x.default", BrowserFamily::firefox, std::nullopt},
        {"/p/-evil", BrowserFamily::firefox, std::nullopt},
        {"-evil", BrowserFamily::firefox, readAsOption},
        {"-no-remote", BrowserFamily::firefox, readAsOption},
        {"../x", BrowserFamily::firefox, leavesDataFolder},
        {"/p/../x", BrowserFamily::firefox, leavesDataFolder},
        {std::string("a\0b", 3), BrowserFamily::firefox, nulCharacter},
        {"Work", BrowserFamily::safari, std::nullopt},
        {"-Work", BrowserFamily::safari, std::nullopt},
        {"..", BrowserFamily::other, leavesDataFolder},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile + " / " + std::string(toString(c.family)));
        EXPECT_EQ(Launch::profileRefusal(c.profile, c.family), c.expected);
    }
}

} // namespace
} // namespace brantle
