// The first run of the real program on an X display of its own and a fresh home: the first-run window appears,
// the keyboard alone takes it to the end, and what it leaves behind on the desktop is what the user chose.
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "Brantle/tests/x11/LiveInstance.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"
#include "testsupport/RecordingPrograms.h"

namespace fs = std::filesystem;
using testsupport::readText;
using testsupport::waitUntil;

namespace
{

// The program's one X server and application are registered once for all its tests (X11Environment.cpp).

constexpr int deadlineMs = 30000;

// The default handler of a scheme in a mimeapps.list text; empty when none.
std::string defaultFor(const std::string &mimeapps, const std::string &scheme)
{
    const std::regex line("(^|\n)x-scheme-handler/" + scheme + "=([^;\n]*)");
    std::smatch match;
    return std::regex_search(mimeapps, match, line) ? match[2].str() : std::string();
}

// A desktop of its own: a fresh home with one browser that holds web links, a session bus of its own, and the
// program started as the desktop starts it. Every process it starts ends with it.
class FirstRun : public testsupport::LiveInstanceTest
{
protected:
    void SetUp() override
    {
        LiveInstanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        fs::create_directories(m_home->applications());
        testsupport::writeRecordingBrowser(m_home->applications(), m_home->root(), "firefox", "Firefox");
        ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
        fs::create_directories(m_home->configHome());
        testsupport::writeText(mimeapps(),
            "[Default Applications]\nx-scheme-handler/http=firefox.desktop\nx-scheme-handler/https=firefox.desktop\n");
    }

    fs::path mimeapps() const { return m_home->configHome() / "mimeapps.list"; }
    fs::path autostart() const { return m_home->configHome() / "autostart"; }

    // Starts the program (or `command`) and waits until it has finished launching (its widget state is written at the
    // end of it).
    void start(const QStringList &command = {})
    {
        std::error_code ignored;
        fs::remove(widgetFile(), ignored);
        ASSERT_TRUE(startInstance(std::chrono::milliseconds(deadlineMs), command));
        ASSERT_TRUE(waitUntil(
            [this] {
                return fs::exists(widgetFile());
            },
            std::chrono::milliseconds(deadlineMs)));
    }

    // The program's visible window titled with its name; none when there is none.
    std::optional<std::string> firstRunWindow() const { return visibleWindow(QStringLiteral("Brantle")); }

    // Keys far enough apart for the pages to follow.
    void keys(const QStringList &names) const { LiveInstanceTest::keys(names, 150); }

    void walkThrough(bool turnLoginOn);
};

} // namespace

// Walks the first-run window by keyboard alone: Next, Tab to Make Default and Space, then on to the last page,
// where Tab and Space turn opening at login on when asked (it starts off), and Return is Done.
void FirstRun::walkThrough(bool turnLoginOn)
{
    start();
    std::optional<std::string> window;
    ASSERT_TRUE(waitUntil(
        [&] {
            window = firstRunWindow();
            return window.has_value();
        },
        std::chrono::milliseconds(deadlineMs)))
        << "the first-run window did not appear";
    // no window manager runs here: the window is given the keyboard directly
    ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromStdString(*window)}));

    keys({QStringLiteral("Return"), QStringLiteral("Tab"), QStringLiteral("space")});
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::string list = readText(mimeapps());
            const std::string http = defaultFor(list, "http");
            return http.find("Brantle") != std::string::npos && defaultFor(list, "https") == http;
        },
        std::chrono::milliseconds(deadlineMs)))
        << readText(mimeapps());
    // the program has seen it too (its widget state says so) before the keys go on
    ASSERT_TRUE(waitShownAsDefault(true, std::chrono::milliseconds(deadlineMs))) << readText(widgetFile());

    QStringList rest{QStringLiteral("Return"), QStringLiteral("Return")};
    if (turnLoginOn) {
        rest += {QStringLiteral("Tab"), QStringLiteral("space")};
    }
    rest += QStringLiteral("Return");
    keys(rest);
    ASSERT_TRUE(waitUntil(
        [&] {
            return readText(settingsFile()).find("\"onboarded\":true") != std::string::npos;
        },
        std::chrono::milliseconds(deadlineMs)))
        << readText(settingsFile());
    ASSERT_TRUE(waitUntil([this] {
        return !firstRunWindow().has_value();
    }));
    const std::string list = readText(mimeapps());
    EXPECT_NE(defaultFor(list, "http").find("Brantle"), std::string::npos) << list;
}

TEST_F(FirstRun, TheKeyboardMakesTheDefaultBrowserAndLeavesNoAutostartWhenLeftOff)
{
    walkThrough(false);
    EXPECT_FALSE(fs::exists(autostart() / "com.gantrix.Brantle.desktop"));
    EXPECT_TRUE(!fs::exists(autostart()) || fs::is_empty(autostart()));

    // the next start does not show it again
    stopInstance();
    start();
    EXPECT_FALSE(firstRunWindow().has_value());
}

TEST_F(FirstRun, OpeningAtLoginTurnedOnIsAnAutostartEntryWhoseStartShowsNothing)
{
    walkThrough(true);
    const std::string entry = readText(autostart() / "com.gantrix.Brantle.desktop");
    std::smatch exec;
    ASSERT_TRUE(std::regex_search(entry, exec, std::regex("(^|\n)Exec=([^\n]*)"))) << entry;
    // the entry says it is the start at login, as this session (like openbox's) sets no DESKTOP_AUTOSTART_ID
    const QStringList command = QProcess::splitCommand(QString::fromStdString(exec[2].str()));
    ASSERT_EQ(command.size(), 2) << entry;
    EXPECT_EQ(command.last(), QStringLiteral("--login"));
    EXPECT_TRUE(fs::exists(command.first().toStdString())) << entry;

    stopInstance();
    start(command);
    // a later start from the launcher opens Settings at once: by then the login start would have shown its own
    std::optional<std::string> shown = visibleWindow(QStringLiteral("Settings"));
    EXPECT_FALSE(shown.has_value()) << "the start at login showed Settings";
    EXPECT_FALSE(firstRunWindow().has_value());
    // and the same entry run again while Brantle runs leaves it alone too
    EXPECT_EQ(run(command.first(), {command.last()}).first, 0);
    EXPECT_FALSE(visibleWindow(QStringLiteral("Settings")).has_value());
    EXPECT_EQ(brantle({}).first, 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            shown = visibleWindow(QStringLiteral("Settings"));
            return shown.has_value();
        },
        std::chrono::milliseconds(deadlineMs)))
        << "a start from the launcher did not show Settings";
}
