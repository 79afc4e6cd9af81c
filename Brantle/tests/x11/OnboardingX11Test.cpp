// The first run of the real program on an X display of its own and a fresh home: the first-run window appears,
// the keyboard alone takes it to the end, and what it leaves behind on the desktop is what the user chose.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include "Platform/tests/x11/XvfbSession.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"
#include "testsupport/RecordingPrograms.h"
#include "testsupport/TemporaryHome.h"
#include "testsupport/WaitUntil.h"

namespace fs = std::filesystem;
using testsupport::readText;
using testsupport::waitUntil;

namespace
{

// The program's one X server and application are registered once for all its tests (PickerX11Test.cpp).

constexpr int deadlineMs = 30000;

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// Runs a program to its end and gives what it printed; none when it failed or did not end in time.
std::optional<std::string> output(const std::string &program, const QStringList &arguments)
{
    QProcess process;
    process.start(q(program), arguments);
    if (!process.waitForFinished(deadlineMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        return std::nullopt;
    }
    return process.readAllStandardOutput().trimmed().toStdString();
}

// The default handler of a scheme in a mimeapps.list text; empty when none.
std::string defaultFor(const std::string &mimeapps, const std::string &scheme)
{
    const std::regex line("(^|\n)x-scheme-handler/" + scheme + "=([^;\n]*)");
    std::smatch match;
    return std::regex_search(mimeapps, match, line) ? match[2].str() : std::string();
}

// A desktop of its own: a fresh home with one browser that holds web links, a session bus of its own, and the
// program started as the desktop starts it. Every process it starts ends with it.
class FirstRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X11();
        const char *build = std::getenv("BRANTLE_BUILD_DIR");
        m_program = build != nullptr ? fs::path(build) / "Brantle/brantle"
                                     : fs::path(QCoreApplication::applicationDirPath().toStdString()) / "brantle";
        if (!fs::exists(m_program)) {
            GTEST_SKIP() << "the program is not built at " << m_program;
        }
        m_home.emplace(testsupport::TemporaryHome::Options{true});
        fs::create_directories(m_home->applications());
        testsupport::writeRecordingBrowser(m_home->applications(), m_home->root(), "firefox", "Firefox");
        ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
        fs::create_directories(m_home->configHome());
        testsupport::writeText(mimeapps(),
            "[Default Applications]\nx-scheme-handler/http=firefox.desktop\nx-scheme-handler/https=firefox.desktop\n");

        // a bus of its own, so the program owns its real name there
        m_bus.setProgram(QStringLiteral("dbus-daemon"));
        m_bus.setArguments(
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        m_bus.start();
        ASSERT_TRUE(m_bus.waitForStarted(deadlineMs));
        ASSERT_TRUE(waitUntil([this] {
            return m_bus.canReadLine();
        }));
        const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();

        // a normal start of the program: the home above, the test display, nothing that marks a test run
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.remove(QStringLiteral("GANTRIX_TEST_DESKTOP"));
        m_environment.remove(QStringLiteral("GANTRIX_TEST_BUS_NAME"));
        m_environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    }

    void TearDown() override
    {
        stop();
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            m_bus.waitForFinished(deadlineMs);
        }
    }

    fs::path mimeapps() const { return m_home->configHome() / "mimeapps.list"; }
    fs::path settingsFile() const { return m_home->configHome() / "com.gantrix.Brantle/settings.json"; }
    fs::path widgetFile() const { return m_home->dataHome() / "GNTX.com.gantrix.quib/brantle-widget.json"; }
    fs::path autostart() const { return m_home->configHome() / "autostart"; }

    // Starts the program and waits until it has finished launching (its widget state is written at the end of it).
    void start()
    {
        std::error_code ignored;
        fs::remove(widgetFile(), ignored);
        m_instance.setProcessEnvironment(m_environment);
        m_instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_instance.start(q(m_program.string()), {});
        ASSERT_TRUE(m_instance.waitForStarted(deadlineMs));
        ASSERT_TRUE(waitUntil(
            [this] {
                return fs::exists(widgetFile());
            },
            std::chrono::milliseconds(deadlineMs)));
    }

    void stop()
    {
        if (m_instance.state() != QProcess::NotRunning) {
            m_instance.terminate();
            if (!m_instance.waitForFinished(deadlineMs)) {
                m_instance.kill();
                m_instance.waitForFinished(deadlineMs);
            }
        }
    }

    // The program's visible window titled with its name; none when there is none.
    static std::optional<std::string> firstRunWindow()
    {
        return output("xdotool",
            {QStringLiteral("search"),
                QStringLiteral("--onlyvisible"),
                QStringLiteral("--name"),
                QStringLiteral("^Brantle$")});
    }

    static void keys(const QStringList &names)
    {
        QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150")};
        arguments += names;
        ASSERT_TRUE(output("xdotool", arguments).has_value());
    }

    void walkThrough(bool turnLoginOff);

    fs::path m_program;
    std::optional<testsupport::TemporaryHome> m_home;
    QProcess m_bus;
    QProcess m_instance;
    QProcessEnvironment m_environment;
};

} // namespace

// Walks the first-run window by keyboard alone: Next, Tab to Make Default and Space, then on to the last page,
// where Tab and Space turn opening at login off when asked, and Return is Done.
void FirstRun::walkThrough(bool turnLoginOff)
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
    ASSERT_TRUE(output("xdotool", {QStringLiteral("windowfocus"), QStringLiteral("--sync"), q(*window)}).has_value());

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
    ASSERT_TRUE(waitUntil(
        [&] {
            return readText(widgetFile()).find("\"isDefault\":true") != std::string::npos;
        },
        std::chrono::milliseconds(deadlineMs)))
        << readText(widgetFile());

    QStringList rest{QStringLiteral("Return"), QStringLiteral("Return")};
    if (turnLoginOff) {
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
    ASSERT_TRUE(waitUntil([&] {
        return !firstRunWindow().has_value();
    }));
    const std::string list = readText(mimeapps());
    EXPECT_NE(defaultFor(list, "http").find("Brantle"), std::string::npos) << list;
}

TEST_F(FirstRun, TheKeyboardMakesTheDefaultBrowserAndLeavesNoAutostartWhenTurnedOff)
{
    walkThrough(true);
    EXPECT_FALSE(fs::exists(autostart() / "com.gantrix.Brantle.desktop"));
    EXPECT_TRUE(!fs::exists(autostart()) || fs::is_empty(autostart()));

    // the next start does not show it again
    stop();
    start();
    EXPECT_FALSE(firstRunWindow().has_value());
}

TEST_F(FirstRun, OpeningAtLoginLeftOnIsAnAutostartEntry)
{
    walkThrough(false);
    const std::string entry = readText(autostart() / "com.gantrix.Brantle.desktop");
    EXPECT_NE(entry.find("Exec="), std::string::npos) << entry;
}
