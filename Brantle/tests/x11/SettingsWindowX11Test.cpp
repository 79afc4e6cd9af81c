// The settings window of a real instance on its own display, bus and home: opened through the program's own link,
// driven by the keyboard as a user would, its default-handler changes read back from mimeapps.list.
#include <filesystem>
#include <string>
#include <string_view>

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
using testsupport::writeText;
namespace fs = std::filesystem;

namespace
{

constexpr const char *self = "com.gantrix.Brantle.desktop";

class SettingsWindowX11 : public testsupport::LiveInstanceTest
{
protected:
    void SetUp() override
    {
        LiveInstanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // a home with two browsers and a mail program; Alpha has web links, Mail has mail links
        const fs::path applications = m_home->applications();
        testsupport::writeRecordingBrowser(applications, m_home->root(), "org.example.Alpha", "Alpha Browser");
        testsupport::writeRecordingBrowser(applications, m_home->root(), "org.example.Beta", "Beta Browser");
        testsupport::writeDesktopEntry(applications,
            "org.example.Mail",
            "Mail",
            "/bin/true",
            "%u",
            "x-scheme-handler/mailto;");
        ASSERT_TRUE(testsupport::updateDesktopDatabase(applications));
        writeText(mimeapps(),
            "[Default Applications]\nx-scheme-handler/http=org.example.Alpha.desktop\n"
            "x-scheme-handler/https=org.example.Alpha.desktop\nx-scheme-handler/mailto=org.example.Mail.desktop\n");
        BrantleSettings settings;
        settings.onboarded = true;
        writeSettings(settings);
    }

    fs::path mimeapps() const { return m_home->configHome() / "mimeapps.list"; }

    bool handles(const std::string &scheme, const std::string &desktopFile) const
    {
        return defaultsSection().find("x-scheme-handler/" + scheme + "=" + desktopFile + "\n") != std::string::npos;
    }

    // The "[Default Applications]" group of mimeapps.list, where the desktop keeps who opens what.
    std::string defaultsSection() const
    {
        const std::string text = readText(mimeapps());
        const auto start = text.find("[Default Applications]");
        if (start == std::string::npos) {
            return {};
        }
        const auto end = text.find("\n[", start);
        return text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
    }

    bool focusSettingsWindow() const { return focusWindow(QStringLiteral("Settings")); }

    // Types keys into the focused window, far enough apart for the settings pages to follow.
    void keys(const QStringList &names) const { LiveInstanceTest::keys(names, 150); }
};

} // namespace

TEST_F(SettingsWindowX11, OpensFromItsLinkAndChangesTheDefaultByKeyboard)
{
    // the instance starts in the background, without a window
    ASSERT_TRUE(startInstance());

    // its own link opens the settings window
    ASSERT_EQ(brantle({QStringLiteral("brantle://settings")}).first, 0);
    ASSERT_TRUE(focusSettingsWindow());

    // General opens with its chip focused, the row's one Tab stop; next, the card's Make Default
    keys({QStringLiteral("Tab"), QStringLiteral("space")});
    EXPECT_TRUE(waitUntil(
        [this] {
            return handles("http", self) && handles("https", self);
        },
        deadline))
        << readText(mimeapps());
    // the list is written before the program has read it back: the keys go on once it shows itself as the default,
    // as a user waits for the card to say so
    ASSERT_TRUE(waitShownAsDefault(true)) << readText(widgetFile());

    // Ctrl+Page Down three times: Other Links; from its chip, the mail row's Use button
    keys(repeated(QStringLiteral("ctrl+Next"), 3) << QStringLiteral("Tab") << QStringLiteral("space"));
    EXPECT_TRUE(waitUntil(
        [this] {
            return handles("mailto", self);
        },
        deadline))
        << readText(mimeapps());

    // back to General, where the same button now gives web links back to the browser that had them
    keys(repeated(QStringLiteral("ctrl+Prior"), 3) << QStringLiteral("Tab") << QStringLiteral("space"));
    EXPECT_TRUE(waitUntil(
        [this] {
            return handles("http", "org.example.Alpha.desktop") && handles("https", "org.example.Alpha.desktop");
        },
        deadline))
        << readText(mimeapps());
    ASSERT_TRUE(waitShownAsDefault(false)) << readText(widgetFile());

    // and, from the same button, the default again
    keys({QStringLiteral("space")});
    EXPECT_TRUE(waitUntil(
        [this] {
            return handles("http", self) && handles("https", self);
        },
        deadline))
        << readText(mimeapps());
}

TEST_F(SettingsWindowX11, AReturnHeldOnStopUsingLeavesItsSheetWaiting)
{
    // nothing held: a Stop Using pressed by a repeat would give nothing back and quit at once
    ASSERT_TRUE(startInstance());
    ASSERT_EQ(brantle({QStringLiteral("brantle://settings")}).first, 0);
    ASSERT_TRUE(focusSettingsWindow());
    // from the tab row nine Tabs reach "Stop Using…" (Make Default, the fallback, its chip, five switches)
    keys(repeated(QStringLiteral("Tab"), 9));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // held for a second, as a user does: the press opens the sheet and the server's repeats follow it there
        ASSERT_TRUE(xdotool({QStringLiteral("keydown"),
            QStringLiteral("Return"),
            QStringLiteral("sleep"),
            QStringLiteral("1"),
            QStringLiteral("keyup"),
            QStringLiteral("Return")}));
        // keys reach the program in order: the sheet was still asking if it is Escape that closes it
        ASSERT_TRUE(focusWindow(QStringLiteral("Stop Using"))) << "the sheet did not open";
        keys({QStringLiteral("Escape")});
        EXPECT_TRUE(waitUntil(
            [this] {
                return !visibleWindow(QStringLiteral("Stop Using"));
            },
            deadline));
        ASSERT_EQ(m_instance.state(), QProcess::Running) << "the program quit";
        ASSERT_TRUE(focusSettingsWindow());
    }
}

TEST_F(SettingsWindowX11, ProfilesReadAtStartAndByFindProfilesAreOnesLinksOpenIn)
{
    // Chrome is installed too, with two profiles in its Local State
    const auto chrome = testsupport::writeRecordingBrowser(m_home->applications(),
        m_home->root() / "chrome",
        "google-chrome",
        "Google Chrome");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
    writeText(m_home->root() / ".config/google-chrome/Local State",
        R"({"profile":{"info_cache":{"Default":{"name":"Person"},"Profile 1":{"name":"Work"}}}})");

    ASSERT_TRUE(startInstance());
    const QString program = QString::fromStdString(m_program.string());
    // a rule sends a site to Chrome's profile of the given name, and a link of that site opens; both exit statuses
    const auto openInProfile = [this, &program](const char *site, const char *profile, const char *link) {
        const int ruled = run(program,
            {QStringLiteral("new-rule"),
                QStringLiteral("--site"),
                QString::fromLatin1(site),
                QStringLiteral("--browser"),
                QStringLiteral("google-chrome"),
                QStringLiteral("--profile"),
                QString::fromLatin1(profile)})
                              .first;
        return std::pair(ruled, run(program, {QStringLiteral("open"), QString::fromLatin1(link)}).first);
    };
    // the start read Chrome's profiles, so a link opens in one before any window was shown
    EXPECT_EQ(openInProfile("early.example", "Work", "https://early.example/"), std::pair(0, 0));
    EXPECT_TRUE(waitUntil(
        [&chrome] {
            return chrome.program.logged("https://early.example/");
        },
        deadline));
    EXPECT_TRUE(chrome.program.logged("--profile-directory=Profile 1"));

    // a profile made since: on the Browsers tab, next to General, Chrome's Find Profiles reads the list again. Past
    // the tab row (one stop), Alpha's down and switch, Beta's up, down and switch, Chrome's up and switch and its two
    // profiles' switches
    writeText(m_home->root() / ".config/google-chrome/Local State",
        R"({"profile":{"info_cache":{"Default":{"name":"Person"},"Profile 1":{"name":"Work"},)"
        R"("Profile 2":{"name":"Play"}}}})");
    ASSERT_EQ(run(program, {QStringLiteral("brantle://settings")}).first, 0);
    ASSERT_TRUE(focusSettingsWindow());
    keys(QStringList{QStringLiteral("ctrl+Next")} << repeated(QStringLiteral("Tab"), 10) << QStringLiteral("space"));
    const fs::path settingsFile = this->settingsFile();
    EXPECT_TRUE(waitUntil(
        [&settingsFile] {
            const auto text = readText(settingsFile);
            return text.find("\"Profile 2\"") != std::string::npos && text.find("\"Play\"") != std::string::npos;
        },
        deadline))
        << readText(settingsFile);

    // and the found profile is one a link opens in
    EXPECT_EQ(openInProfile("play.example", "Play", "https://play.example/"), std::pair(0, 0));
    EXPECT_TRUE(waitUntil(
        [&chrome] {
            return chrome.program.logged("https://play.example/");
        },
        deadline));
    EXPECT_TRUE(chrome.program.logged("--profile-directory=Profile 2"));
}

// An action, a share or a link that starts the program shows what it is for and nothing else: no settings window.
TEST_F(SettingsWindowX11, AStartForAnActionAShareOrALinkShowsNoSettings)
{
    // the desktop entry the share program starts the program through
    testsupport::writeDesktopEntry(m_home->applications(),
        "com.gantrix.Brantle",
        "Brantle",
        m_program,
        "%U",
        "x-scheme-handler/brantle;");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
    const QString program = QString::fromStdString(m_program.string());
    const QString share =
        QString::fromStdString((m_program.parent_path().parent_path() / "BrantleShare/brantle-share").string());
    struct Case {
        const char *label;
        QString program;
        QStringList arguments;
    };
    const Case cases[] = {
        {"where", program, {QStringLiteral("where"), QStringLiteral("https://example.com/")}},
        {"browsers", program, {QStringLiteral("browsers")}},
        {"pause", program, {QStringLiteral("pause")}},
        {"open-clipboard", program, {QStringLiteral("open-clipboard")}},
        {"a share", share, {QStringLiteral("https://alpha.example/shared")}},
        {"a link", program, {QStringLiteral("https://alpha.example/clicked")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_FALSE(m_bus->owned(m_name));
        const int status = run(c.program, c.arguments).first;
        // the clipboard is empty: that action has nothing to open
        if (std::string_view(c.label) != "open-clipboard") {
            EXPECT_EQ(status, 0);
        }
        ASSERT_TRUE(m_bus->owned(m_name)) << "no instance runs";
        // it answers a question asked after its start, so what its start shows is on screen by now
        EXPECT_EQ(brantle({QStringLiteral("browsers")}).first, 0);
        EXPECT_FALSE(visibleWindow(QStringLiteral("Settings"))) << "the settings window showed";
        stopInstance();
    }
}
