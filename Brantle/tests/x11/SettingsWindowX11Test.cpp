// The settings window of a real instance on its own display, bus and home: opened through the program's own link,
// driven by the keyboard as a user would, its default-handler changes read back from mimeapps.list.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>

#include "BrantleCore/BrantleSettings.h"
#include "GantrixKit/Json.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"
#include "testsupport/RecordingPrograms.h"
#include "testsupport/TemporaryHome.h"
#include "testsupport/WaitUntil.h"

using namespace brantle;
using testsupport::readText;
using testsupport::waitUntil;
using testsupport::writeText;
namespace fs = std::filesystem;

namespace
{

constexpr std::chrono::milliseconds deadline{20000};
constexpr const char *self = "com.gantrix.Brantle.desktop";

// A private session bus for one test: the instance claims its real name there and nowhere else.
class PrivateBus
{
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000)) {
            return;
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("settings-x11"));
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    const QString &address() const { return m_address; }
    bool owned(const QString &name) const
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("settings-x11"));
        return bus.isConnected() && bus.interface()->isServiceRegistered(name).value();
    }

private:
    QProcess m_daemon;
    QString m_address;
};

class SettingsWindowX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X11();
        for (const char *tool : {"xdotool", "dbus-daemon", "update-desktop-database"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        const char *build = std::getenv("BRANTLE_BUILD_DIR");
        m_program = build != nullptr ? fs::path(build) / "Brantle/brantle"
                                     : fs::path(QCoreApplication::applicationDirPath().toStdString()) / "brantle";
        if (!fs::exists(m_program)) {
            GTEST_SKIP() << "the program is not built at " << m_program;
        }
        m_bus.emplace();
        ASSERT_FALSE(m_bus->address().isEmpty()) << "no private bus";

        // a home with two browsers and a mail program; Alpha has web links, Mail has mail links
        m_home.emplace(testsupport::TemporaryHome::Options{true});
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
        writeText(m_home->configHome() / "com.gantrix.Brantle/settings.json",
            gantrix::Json::writeStoreJson(settings.toJson()));

        // a normal start on this display and bus: it may change default handlers, of this home only
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
        m_environment.remove(QStringLiteral("GANTRIX_TEST_DESKTOP"));
        m_environment.remove(QStringLiteral("GANTRIX_TEST_BUS_NAME"));
        m_environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    }

    void TearDown() override
    {
        if (m_instance.state() != QProcess::NotRunning) {
            m_instance.terminate();
            if (!m_instance.waitForFinished(5000)) {
                m_instance.kill();
                m_instance.waitForFinished(5000);
            }
        }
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

    // Runs a program to its end with the instance's environment; its exit status and what it printed.
    std::pair<int, std::string> run(const QString &program, const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.start(program, arguments);
        if (!process.waitForFinished(static_cast<int>(deadline.count()))) {
            process.kill();
            process.waitForFinished();
            return {-1, {}};
        }
        return {process.exitCode(), process.readAllStandardOutput().toStdString()};
    }

    // Starts the instance in the background, without a window; true once it owns its name.
    bool startInstance()
    {
        m_instance.setProcessEnvironment(m_environment);
        m_instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_instance.start(QString::fromStdString(m_program.string()), {});
        return m_instance.waitForStarted(static_cast<int>(deadline.count()))
            && waitUntil(
                [this] {
                    return m_bus->owned(QStringLiteral("com.gantrix.Brantle"));
                },
                deadline);
    }

    // Gives the settings window the keyboard once it is on screen; false when it never shows.
    bool focusSettingsWindow() const
    {
        const auto [found, windows] = run(QStringLiteral("xdotool"),
            {QStringLiteral("search"),
                QStringLiteral("--sync"),
                QStringLiteral("--onlyvisible"),
                QStringLiteral("--name"),
                QStringLiteral("^Settings…$")});
        if (found != 0) {
            return false;
        }
        const QString window = QString::fromStdString(windows.substr(0, windows.find('\n')));
        return run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}).first
            == 0;
    }

    // Types keys into the focused window, a little apart so each lands after the one before.
    void keys(const QStringList &names) const
    {
        QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150")};
        arguments.append(names);
        EXPECT_EQ(run(QStringLiteral("xdotool"), arguments).first, 0);
    }

    static QStringList repeated(const QString &key, int times)
    {
        QStringList names;
        for (int i = 0; i < times; ++i) {
            names.append(key);
        }
        return names;
    }

    std::optional<PrivateBus> m_bus;
    std::optional<testsupport::TemporaryHome> m_home;
    fs::path m_program;
    QProcessEnvironment m_environment;
    QProcess m_instance;
};

} // namespace

TEST_F(SettingsWindowX11, OpensFromItsLinkAndChangesTheDefaultByKeyboard)
{
    // the instance starts in the background, without a window
    ASSERT_TRUE(startInstance());

    // its own link opens the settings window
    ASSERT_EQ(run(QString::fromStdString(m_program.string()), {QStringLiteral("brantle://settings")}).first, 0);
    ASSERT_TRUE(focusSettingsWindow());

    // General opens with its chip focused; past the other five chips, the card's Make Default
    keys(repeated(QStringLiteral("Tab"), 6) << QStringLiteral("space"));
    EXPECT_TRUE(waitUntil(
        [this] {
            return handles("http", self) && handles("https", self);
        },
        deadline))
        << readText(mimeapps());

    // Ctrl+Page Down three times: Other Links; past its two later chips, the mail row's Use button
    keys(repeated(QStringLiteral("ctrl+Next"), 3) << repeated(QStringLiteral("Tab"), 3) << QStringLiteral("space"));
    EXPECT_TRUE(waitUntil(
        [this] {
            return handles("mailto", self);
        },
        deadline))
        << readText(mimeapps());

    // back to General, where the same button now gives web links back to the browser that had them
    keys(repeated(QStringLiteral("ctrl+Prior"), 3) << repeated(QStringLiteral("Tab"), 6) << QStringLiteral("space"));
    EXPECT_TRUE(waitUntil(
        [this] {
            return handles("http", "org.example.Alpha.desktop") && handles("https", "org.example.Alpha.desktop");
        },
        deadline))
        << readText(mimeapps());

    // and, from the same button, the default again
    keys({QStringLiteral("space")});
    EXPECT_TRUE(waitUntil(
        [this] {
            return handles("http", self) && handles("https", self);
        },
        deadline))
        << readText(mimeapps());
}

TEST_F(SettingsWindowX11, BrowsersTabReadsProfilesThatLinksCanThenOpenIn)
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
    // the command line opens a link in Chrome's profile named Work; its exit status
    const auto openInWork = [this, &program](const char *link) {
        return run(program,
            {QStringLiteral("open"),
                QString::fromLatin1(link),
                QStringLiteral("--browser"),
                QStringLiteral("google-chrome"),
                QStringLiteral("--profile"),
                QStringLiteral("Work")})
            .first;
    };
    // nothing has read Chrome's profiles yet, so a link cannot open in one
    EXPECT_NE(openInWork("https://example.com/early"), 0);

    // the Browsers tab, next to General, reads them as it comes on screen
    ASSERT_EQ(run(program, {QStringLiteral("brantle://settings")}).first, 0);
    ASSERT_TRUE(focusSettingsWindow());
    keys({QStringLiteral("ctrl+Next")});
    const fs::path settingsFile = m_home->configHome() / "com.gantrix.Brantle/settings.json";
    EXPECT_TRUE(waitUntil(
        [&settingsFile] {
            const auto text = readText(settingsFile);
            return text.find("\"Profile 1\"") != std::string::npos && text.find("\"Work\"") != std::string::npos;
        },
        deadline))
        << readText(settingsFile);

    // and the found profile is one a link opens in
    EXPECT_EQ(openInWork("https://example.com/work"), 0);
    EXPECT_TRUE(waitUntil(
        [&chrome] {
            return chrome.program.logged("--profile-directory=Profile 1");
        },
        deadline));
    EXPECT_TRUE(chrome.program.logged("https://example.com/work"));
}
