// The rules tab of a real instance on its own display, bus and home: a rule made in the editor by keyboard sends
// its site to a Chromium profile read from the browser's own profile list, and the order set by keyboard in the
// list is the order `brantle where` answers by.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brantle/tests/x11/LiveInstance.h"
#include "BrantleCore/BrantleSettings.h"
#include "GantrixKit/Json.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"
#include "testsupport/RecordingPrograms.h"

using namespace brantle;
using testsupport::readText;
using testsupport::waitUntil;
namespace fs = std::filesystem;

namespace
{

// The program's one X server and application are registered once for all its tests (X11Environment.cpp).

// Chromium's list of profiles: "Work" is the folder "Profile 1"
const char *const localState = R"({"profile":{"info_cache":{"Default":{"name":"Person"},"Profile 1":{"name":"Work"}},)"
                               R"("profiles_order":["Default","Profile 1"]}})";

// Chromium and Firefox are installed; Chromium has two profiles on disk; one rule sends documentation pages to
// Firefox.
class RulesX11 : public testsupport::LiveInstanceTest
{
protected:
    void SetUp() override
    {
        LiveInstanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const fs::path applications = m_home->applications();
        m_chromium = testsupport::writeRecordingBrowser(applications, m_home->root(), "chromium", "Chromium").program;
        m_firefox = testsupport::writeRecordingBrowser(applications, m_home->root(), "firefox", "Firefox").program;
        ASSERT_TRUE(testsupport::updateDesktopDatabase(applications));
        testsupport::writeText(m_home->root() / ".config/chromium/Local State", localState);

        BrantleSettings settings;
        settings.onboarded = true;
        Rule docs;
        docs.contains = "/docs/";
        docs.destination = Destination{Destination::Open{Target{"org.mozilla.firefox", std::nullopt, false, false}}};
        settings.rules = {docs};
        writeSettings(settings);
        ASSERT_TRUE(startInstance());
    }

    // How many windows are on screen without a title (a menu that pops up is one).
    std::size_t untitledWindows() const
    {
        const auto [found, windows] = run(QStringLiteral("xdotool"),
            {QStringLiteral("search"),
                QStringLiteral("--onlyvisible"),
                QStringLiteral("--name"),
                QStringLiteral("^$")});
        return found == 0 ? static_cast<std::size_t>(std::count(windows.begin(), windows.end(), '\n')) : 0;
    }

    // The rules as the instance saved them.
    std::vector<Rule> savedRules() const
    {
        try {
            return BrantleSettings::fromJson(gantrix::Json::parseJson(readText(settingsFile()))).rules;
        } catch (const std::exception &) {
            return {};
        }
    }

    testsupport::RecordingProgram m_chromium;
    testsupport::RecordingProgram m_firefox;
};

} // namespace

TEST_F(RulesX11, ARuleMadeByKeyboardOpensItsSiteInTheProfileAndTheOrderDecides)
{
    ASSERT_EQ(brantle({QStringLiteral("brantle://settings")}).first, 0);
    ASSERT_TRUE(focusWindow(QStringLiteral("Settings")));

    // Ctrl+Page Down: Browsers, which reads Chromium's profile list; again: Rules
    keys({QStringLiteral("ctrl+Next")});
    ASSERT_TRUE(waitUntil(
        [this] {
            return readText(settingsFile()).find("Profile 1") != std::string::npos;
        },
        deadline))
        << "Chromium's profiles were never read: " << readText(settingsFile());
    keys({QStringLiteral("ctrl+Next")});

    // from the chip, the row's one Tab stop, to the link tester, then Ctrl+N: a new rule
    keys({QStringLiteral("Tab"), QStringLiteral("ctrl+n")});
    ASSERT_TRUE(focusWindow(QStringLiteral("Rules")));
    // the editor starts in the sites field
    type(QStringLiteral("example.org"));
    // past the path, contains, source and four key fields (no Fn: the desktop never reports it) to the destination
    // row's one stop, its chosen chip (the picker); the arrow before it chooses "Opens in"
    keys(repeated(QStringLiteral("Tab"), 8) << QStringLiteral("Left"));
    // from the chosen destination chip, the row's one Tab stop, the browser menu: Chromium, its Person and Work
    // profiles, Firefox
    // keys typed before the menu is up would go to the editor: wait for the popup, one more untitled window
    const std::size_t untitled = untitledWindows();
    keys({QStringLiteral("Tab"), QStringLiteral("Down")});
    ASSERT_TRUE(waitUntil(
        [this, untitled] {
            return untitledWindows() > untitled;
        },
        deadline))
        << "the browser menu's list never opened";
    // the list opens on the current choice, Chromium: two rows down is its Work profile
    keys(repeated(QStringLiteral("Down"), 2) << QStringLiteral("Return"));
    // the list holds the keyboard until it has gone: a key sent before that would reach the list
    ASSERT_TRUE(waitUntil(
        [this, untitled] {
            return untitledWindows() == untitled;
        },
        deadline))
        << "the browser menu's list stayed open";
    // Return saves from anywhere in the editor
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil(
        [this] {
            return savedRules().size() == 2;
        },
        deadline))
        << "the new rule was never saved: " << readText(settingsFile());
    const Rule made = savedRules().back();
    ASSERT_EQ(made.hosts.size(), 1u);
    EXPECT_EQ(made.hosts.front().host, "example.org");
    EXPECT_FALSE(made.hosts.front().subdomains);
    EXPECT_EQ(made.destination,
        (Destination{Destination::Open{Target{"org.chromium.Chromium", "Profile 1", false, false}}}));

    // a link to the site reaches Chromium with the profile switch
    const std::string link = "https://example.org/page";
    ASSERT_EQ(brantle({QString::fromStdString(link)}).first, 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            return m_chromium.logged(link);
        },
        deadline))
        << link << " never reached Chromium";
    const std::vector<std::vector<std::string>> starts = m_chromium.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts.front(), (std::vector<std::string>{"--profile-directory=Profile 1", link}));
    EXPECT_FALSE(m_firefox.logged(link));

    // both rules match a documentation page: the first one, Firefox's, decides
    const std::string docs = "https://example.org/docs/intro";
    const auto where = [&] {
        return brantle({QStringLiteral("where"), QString::fromStdString(docs)});
    };
    const auto first = where();
    const std::string &before = first.second;
    ASSERT_EQ(first.first, 0);
    EXPECT_NE(before.find("Firefox"), std::string::npos) << before;

    // back in the list (a desktop gives the window its keyboard back): past Add Rule and the first rule's tick, its
    // Move Down button
    ASSERT_TRUE(focusWindow(QStringLiteral("Settings")));
    keys(repeated(QStringLiteral("Tab"), 3) << QStringLiteral("space"));
    std::string after;
    EXPECT_TRUE(waitUntil(
        [&] {
            after = where().second;
            return after != before;
        },
        deadline))
        << after;
    EXPECT_NE(after.find("Chromium, Work"), std::string::npos) << after;
    // and the new order is saved
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::vector<Rule> rules = savedRules();
            return rules.size() == 2 && rules.front().id == made.id;
        },
        deadline))
        << readText(settingsFile());
}
