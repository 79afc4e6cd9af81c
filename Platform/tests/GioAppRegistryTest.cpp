// Tests of GioAppRegistry: applications of a scheme, entries, setting defaults and typing files.
#include "Platform/GioAppRegistry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "Platform/DesktopLauncher.h"
#include "Platform/UserDesktopEntry.h"
#include "TempDesktop.h"
#include "testsupport/DesktopEntries.h"

namespace fs = std::filesystem;
using namespace platform;

namespace
{

// Two fake browsers for web links and one mail program, written once per process before GIO reads the folder.
class GioAppRegistryTest : public ::testing::Test
{
protected:
    // The s_ready guard keeps a second setup in the same process (for example when the suite
    // repeats) from writing the entries and updating the database again. The two browsers differ
    // only in the Exec field code: %u takes one URL and %U takes a list. The database is updated
    // once, after all three entries exist.
    static void SetUpTestSuite()
    {
        if (s_ready) {
            return;
        }
        s_alpha =
            TempDesktop::writeFakeApp("alpha-browser", "Alpha", "x-scheme-handler/http;x-scheme-handler/https;", "%u");
        s_beta =
            TempDesktop::writeFakeApp("beta-browser", "Beta", "x-scheme-handler/http;x-scheme-handler/https;", "%U");
        // The mail entry's file is firefox-esr.desktop, which DescribesAnApplicationFromItsEntry
        // expects the alias table to report as org.mozilla.firefox.
        TempDesktop::writeFakeApp("firefox-esr", "Fox", "x-scheme-handler/mailto;", "%u");
        TempDesktop::updateDatabase();
        s_ready = true;
    }

    // Collects the desktopId of each application and sorts them, so the expectations hold whatever
    // order the registry lists them in; no applications give an empty vector.
    static std::vector<std::string> ids(const std::vector<DesktopApp> &apps)
    {
        std::vector<std::string> out;
        for (const auto &app : apps) {
            out.push_back(app.desktopId);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // A fresh registry for each test, because gtest builds a new fixture per test, while the
    // static fake apps below are shared by every test in the process.
    GioAppRegistry registry;
    static inline bool s_ready = false;
    static inline TempDesktop::FakeApp s_alpha;
    static inline TempDesktop::FakeApp s_beta;
};

} // namespace

TEST_F(GioAppRegistryTest, ListsTheApplicationsOfAScheme)
{
    // GIO notices new files through a watch; a fresh process sees them at once
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        // Polls until both browsers are listed for http, so the assertions below do not race GIO's
        // reading of the folder.
        return registry.appsForScheme("http").size() == 2;
    }));
    EXPECT_EQ(ids(registry.appsForScheme("http")),
        (std::vector<std::string>{"alpha-browser.desktop", "beta-browser.desktop"}));
    // Upper case "HTTPS" finds the same two entries, so the scheme is matched without regard to
    // case.
    EXPECT_EQ(ids(registry.appsForScheme("HTTPS")),
        (std::vector<std::string>{"alpha-browser.desktop", "beta-browser.desktop"}));
    EXPECT_EQ(ids(registry.appsForScheme("mailto")), (std::vector<std::string>{"firefox-esr.desktop"}));
    // A well-formed scheme that no entry handles gives an empty list, unlike the malformed ones
    // below, which are refused.
    EXPECT_TRUE(registry.appsForScheme("gopher").empty());
    // Empty, starting with a digit, holding a path, holding a space: each must be refused by both
    // lookups, so none can become a MIME type such as x-scheme-handler/../http.
    for (const std::string_view bad : {"", "1http", "x-scheme-handler/../http", "ht tp"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(registry.appsForScheme(bad).empty());
        EXPECT_FALSE(registry.defaultForScheme(bad));
    }
}

TEST_F(GioAppRegistryTest, DescribesAnApplicationFromItsEntry)
{
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return registry.appAtPath(s_alpha.desktopFile.string()).has_value();
    }));
    const auto alpha = registry.appAtPath(s_alpha.desktopFile.string());
    EXPECT_EQ(alpha->id, "alpha-browser");
    EXPECT_EQ(alpha->desktopId, "alpha-browser.desktop");
    EXPECT_EQ(alpha->name, "Alpha");
    EXPECT_EQ(alpha->path, s_alpha.desktopFile.string());
    // Exec is the script path followed by the field code exactly as the entry wrote it.
    EXPECT_EQ(alpha->exec, s_alpha.script.string() + " %u");

    // the alias table names the entry by the identifier the rules use, both ways
    const auto fox = registry.appById("org.mozilla.firefox");
    ASSERT_TRUE(fox);
    EXPECT_EQ(fox->id, "org.mozilla.firefox");
    EXPECT_EQ(fox->desktopId, "firefox-esr.desktop");
    // An identifier with no alias maps to its own file name with ".desktop" added.
    EXPECT_EQ(registry.appById("alpha-browser")->desktopId, "alpha-browser.desktop");
    EXPECT_FALSE(registry.appById("com.google.Chrome"));
    // An identifier shaped like a relative path finds nothing, even though alpha-browser exists.
    EXPECT_FALSE(registry.appById("../alpha-browser"));
    EXPECT_FALSE(registry.appAtPath((TempDesktop::root() / "missing.desktop").string()));
}

TEST_F(GioAppRegistryTest, MakesAnApplicationTheDefaultOfAScheme)
{
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return registry.appsForScheme("http").size() == 2;
    }));
    // Beta first and then Alpha, so the second round proves that an existing default is replaced.
    // It leaves Alpha as the http default, the line looked for in mimeapps.list below.
    for (const auto *app : {&s_beta, &s_alpha}) {
        SCOPED_TRACE(app->desktopFile);
        ASSERT_TRUE(registry.setDefaultForScheme(app->desktopFile.string(), "http"));
        const auto chosen = registry.defaultForScheme("http");
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->path, app->desktopFile.string());
        // The chosen default is also listed first among the scheme's applications.
        EXPECT_EQ(registry.appsForScheme("http").front().path, app->desktopFile.string());
    }
    // the change lands in the (temporary) user's mimeapps.list, nowhere else
    const std::string list = TempDesktop::readText(TempDesktop::configHome() / "mimeapps.list");
    EXPECT_NE(list.find("x-scheme-handler/http=alpha-browser.desktop"), std::string::npos) << list;

    // Two kinds of failure: an entry file that does not exist fails with a platform error, and a
    // malformed scheme fails with a message that names it.
    const auto missing = registry.setDefaultForScheme((TempDesktop::root() / "missing.desktop").string(), "http");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), gantrix::ErrorKind::platform);
    const auto notAScheme = registry.setDefaultForScheme(s_alpha.desktopFile.string(), "not a scheme");
    ASSERT_FALSE(notAScheme);
    EXPECT_EQ(notAScheme.describe(), "not a URL scheme: not a scheme");
}

TEST_F(GioAppRegistryTest, TheListKeepsTheModeItsOwnerGaveIt)
{
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return registry.appsForScheme("https").size() == 2;
    }));
    // the list is the desktop's file too: GIO on its own would leave it private to its owner
    const fs::path list = TempDesktop::configHome() / "mimeapps.list";
    struct Case {
        const char *change;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a new default",
            [&] {
                ASSERT_TRUE(registry.setDefaultForScheme(s_beta.desktopFile.string(), "https"));
            }},
        {"a default given back",
            [&] {
                ASSERT_TRUE(registry.forgetForScheme(s_beta.desktopFile.string(), "https"));
            }},
    };
    // Each mode gets a set followed by a forget. The list is recreated with a bare group header
    // when missing, so chmod has a file, and after each change the mode must be exactly the one
    // given.
    for (const auto mode : {fs::perms(0644), fs::perms(0640)}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.change);
            if (!fs::exists(list)) {
                std::ofstream(list) << "[Default Applications]\n";
            }
            fs::permissions(list, mode);
            c.run();
            // The mask keeps only the nine read, write and execute bits, so setuid, setgid and
            // sticky bits play no part in the comparison.
            EXPECT_EQ(fs::status(list).permissions() & fs::perms::all, mode);
        }
    }
    // Every round ends with a forget, so Beta's https default line must be gone.
    EXPECT_EQ(TempDesktop::readText(list).find("x-scheme-handler/https=beta-browser.desktop"), std::string::npos);
}

TEST_F(GioAppRegistryTest, ForgettingLeavesNoEmptyGroupAndOthersLinesAsTheyWere)
{
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return registry.appsForScheme("https").size() == 2;
    }));
    const fs::path list = TempDesktop::configHome() / "mimeapps.list";
    struct Case {
        const char *label;
        std::string before;
        std::string after;
    };
    // Forgetting Beta for https: in the first case both groups lose their only line and vanish,
    // leaving an empty file. In the second, the mailto default and Alpha's association stay. In
    // the third, only the group that the forget emptied goes.
    const Case cases[] = {
        {"its lines were the groups' last: the groups go",
            "[Default Applications]\nx-scheme-handler/https=beta-browser.desktop\n\n"
            "[Added Associations]\nx-scheme-handler/https=beta-browser.desktop;\n",
            ""},
        {"another's lines stay, and their groups",
            "[Default Applications]\nx-scheme-handler/https=beta-browser.desktop\n"
            "x-scheme-handler/mailto=firefox-esr.desktop\n\n"
            "[Added Associations]\nx-scheme-handler/https=alpha-browser.desktop;beta-browser.desktop;\n",
            "[Default Applications]\nx-scheme-handler/mailto=firefox-esr.desktop\n\n"
            "[Added Associations]\nx-scheme-handler/https=alpha-browser.desktop;\n"},
        // a group that was empty before is the user's own
        {"an empty group it did not empty stays",
            "[Added Associations]\n\n[Default Applications]\nx-scheme-handler/https=beta-browser.desktop\n",
            "[Added Associations]\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::ofstream(list) << c.before;
        ASSERT_TRUE(registry.forgetForScheme(s_beta.desktopFile.string(), "https"));
        // the blank lines at the end are the writer's
        const auto ended = [](std::string text) {
            while (!text.empty() && text.back() == '\n') {
                text.pop_back();
            }
            return text;
        };
        EXPECT_EQ(ended(TempDesktop::readText(list)), ended(c.after));
    }
    // Removes the list so later tests start with no user list.
    fs::remove(list);
}

TEST_F(GioAppRegistryTest, AnEntryWrittenJustBeforeIsTheDefaultItBecomes)
{
    // GIO has read the folder: an entry written now is one it learns of only when its folder monitor fires
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return registry.appsForScheme("http").size() == 2;
    }));
    const fs::path applications = TempDesktop::dataHome() / "applications";
    struct Case {
        const char *how;
        std::function<std::string(const std::string &id)> write;
    };
    // Two ways an entry appears: written straight into the data-home applications folder, or
    // installed through UserDesktopEntry. Both are made the irc default at once, without waiting
    // for GIO to notice them.
    const Case cases[] = {
        {"written into the folder",
            [&applications](const std::string &id) {
                return testsupport::writeDesktopEntry(applications,
                    id,
                    "Fresh",
                    "/bin/true",
                    "%u",
                    "x-scheme-handler/irc;")
                    .string();
            }},
        {"installed as the user's own entry",
            [](const std::string &id) {
                const auto installed = UserDesktopEntry::install(id,
                    "[Desktop Entry]\nType=Application\nName=Own\nExec=/bin/true %u\nMimeType=x-scheme-handler/irc;\n");
                EXPECT_TRUE(installed) << installed.describe();
                // On failure the failed expectation is recorded, and an empty path goes on to
                // setDefaultForScheme.
                return installed ? *installed : std::string();
            }},
    };
    // a name of its own each time, also when the tests repeat in this process
    static int written = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        const std::string entry = c.write("just-written-" + std::to_string(++written));
        // at once, before this process has heard of the file: what is reported is what the desktop now does
        EXPECT_TRUE(registry.setDefaultForScheme(entry, "irc"));
        const auto chosen = registry.defaultForScheme("irc");
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->path, entry);
    }
}

TEST_F(GioAppRegistryTest, AChoiceADesktopSpecificListOverridesIsAFailureNamingTheList)
{
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return registry.appsForScheme("https").size() == 2;
    }));
    // A desktop-specific list in the config folder names Beta for https. The test expects it to
    // outrank mimeapps.list, so setting Beta succeeds and setting Alpha must fail.
    const fs::path desktopList = TempDesktop::configHome() / "gnome-mimeapps.list";
    {
        std::ofstream out(desktopList);
        out << "[Default Applications]\nx-scheme-handler/https=beta-browser.desktop\n";
    }
    ASSERT_TRUE(registry.setDefaultForScheme(s_beta.desktopFile.string(), "https"));
    const auto overridden = registry.setDefaultForScheme(s_alpha.desktopFile.string(), "https");
    ASSERT_FALSE(overridden) << "reported success while Beta stays the default";
    // The message names the application still in effect and the list that overrides the choice,
    // and the default stays Beta afterwards.
    EXPECT_EQ(overridden.describe(),
        "the desktop still opens https links with Beta: " + desktopList.string() + " overrides the choice");
    EXPECT_EQ(registry.defaultForScheme("https")->path, s_beta.desktopFile.string());
    fs::remove(desktopList);
}

TEST_F(GioAppRegistryTest, TypesFilesByContent)
{
    const fs::path page = TempDesktop::root() / "page.html";
    {
        std::ofstream(page) << "<!DOCTYPE html><html><body>hi</body></html>\n";
    }
    // no application here opens web pages from files
    EXPECT_FALSE(registry.defaultForFile(page.string()));
    EXPECT_TRUE(registry.appsForFile(page.string()).empty());
}

TEST_F(GioAppRegistryTest, TheDefaultBrowserGetsALaunchedLinkUntouched)
{
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return registry.appsForScheme("http").size() == 2;
    }));
    ASSERT_TRUE(registry.setDefaultForScheme(s_beta.desktopFile.string(), "https"));
    const auto browser = registry.defaultForScheme("https");
    ASSERT_TRUE(browser);
    ASSERT_EQ(browser->path, s_beta.desktopFile.string());

    // Spaces, quotes, $(...), backticks and ; must all reach the browser as one unchanged
    // argument, and /tmp/owned must not appear, which shows that no shell read the link.
    const std::string link = "https://example.com/a b?q=\"x\"&y='z';$(touch /tmp/owned) ; echo `id`";
    // Removes the old record of arguments, so the wait below sees only this launch's file.
    fs::remove(s_beta.argsFile);
    bool told = false;
    std::optional<gantrix::Error> error;
    DesktopLauncher().launch(*browser,
        {"--profile-directory=Profile 1", link},
        true,
        {},
        [&](const gantrix::Expected<void> &started) {
            told = true;
            // The callback marks that it ran either way and keeps the error only when the start
            // failed.
            error = started ? std::nullopt : std::optional<gantrix::Error>(started.error());
        });
    // Waits for both the callback and Beta's argument file, since either may come first.
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return told && fs::exists(s_beta.argsFile);
    }));
    EXPECT_FALSE(error);
    EXPECT_EQ(TempDesktop::readArgs(s_beta.argsFile),
        (std::vector<std::string>{"--profile-directory=Profile 1", link}));
    EXPECT_FALSE(fs::exists("/tmp/owned"));
}
