// A real instance of the program for the live-window tests (X11, Wayland): it claims its real name (or a test name) on
// a private session bus, lives in a temporary home isolated from the system's folders, and takes keys from another
// client (xdotool on X11). A test fills the home, then starts the instance and drives its windows as a user would.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>

#include "BrantleCore/BrantleSettings.h"
#include "GantrixKit/Json.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "testsupport/EndsWithProgram.h"
#include "testsupport/Files.h"
#include "testsupport/PainterWarnings.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TemporaryHome.h"
#include "testsupport/WaitUntil.h"

namespace testsupport
{

/// A private session bus for one test: the instance claims its real name there and nowhere else, so the program's
/// own commands reach it as they would on a desktop.
class PrivateBus
{
public:
    PrivateBus()
        : m_address(QString::fromStdString(m_daemon.address()))
    {
    }
    ~PrivateBus() { QDBusConnection::disconnectFromBus(connectionName); }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    /// The bus's address; empty when it did not start.
    const QString &address() const { return m_address; }
    /// The test's own connection to the bus, where it calls the instance or plays a desktop service.
    QDBusConnection connection() const { return QDBusConnection::connectToBus(m_address, connectionName); }
    bool owned(const QString &name) const
    {
        QDBusConnection bus = connection();
        return bus.isConnected() && bus.interface()->isServiceRegistered(name).value();
    }

private:
    static inline const QString connectionName = QStringLiteral("live-instance");
    PrivateSessionBus m_daemon{false};
    QString m_address;
};

/// A test with a program instance on the test program's display: SetUp fails without the display, the tools or the
/// built program, and makes the bus and the home; the test writes its files, then calls `startInstance`.
class LiveInstanceTest : public ::testing::Test
{
protected:
    static constexpr std::chrono::milliseconds deadline{20000};

    void SetUp() override
    {
        std::string missing = displayProblem();
        QStringList needed = tools();
        needed.append({QStringLiteral("dbus-daemon"), QStringLiteral("update-desktop-database")});
        for (const QString &tool : needed) {
            if (missing.empty() && QStandardPaths::findExecutable(tool).isEmpty()) {
                missing = tool.toStdString() + " is not installed";
            }
        }
        const char *build = std::getenv("BRANTLE_BUILD_DIR");
        m_program = build != nullptr
            ? std::filesystem::path(build) / "Brantle/brantle"
            : std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "brantle";
        if (missing.empty() && !std::filesystem::exists(m_program)) {
            missing = "the program is not built at " + m_program.string();
        }
        if (!missing.empty()) {
            FAIL() << missing;
        }
        m_bus.emplace();
        ASSERT_FALSE(m_bus->address().isEmpty()) << "no private bus";
        m_home.emplace(TemporaryHome::Options{true});

        // a normal start on this display and bus: it may change default handlers, of this home only
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
        m_environment.remove(QStringLiteral("GANTRIX_TEST_DESKTOP"));
        m_environment.remove(QStringLiteral("GANTRIX_TEST_BUS_NAME"));
        m_environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    }

    void TearDown() override
    {
        stopInstance();
        checkPainted();
    }

    /// Fails on every painter warning the instance wrote: on its output (shown here once it ended) or, for one that
    /// a command started, in its background log (shown too once the test failed).
    void checkPainted() const
    {
        if (!m_home) {
            return;
        }
        std::vector<std::filesystem::path> logs{instanceOutput()};
        std::error_code ignored;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(m_home->stateHome(), ignored)) {
            if (entry.is_regular_file(ignored) && entry.path().filename().string().find(".log") != std::string::npos) {
                logs.push_back(entry.path());
            }
        }
        for (const std::filesystem::path &log : logs) {
            const std::string text = std::filesystem::exists(log, ignored) ? readText(log) : std::string();
            // a background log is read only when something failed: a command's instance writes there alone
            if (log == instanceOutput() || ::testing::Test::HasFailure()) {
                std::cerr << text;
            }
            for (const std::string &line : painterWarnings(text)) {
                ADD_FAILURE() << "the instance complained about painting (" << log.filename() << "): " << line;
            }
        }
    }

    /// Where the instance started by `startInstance` writes its error output.
    std::filesystem::path instanceOutput() const { return m_home->root() / "instance-output.log"; }

    /// The settings file of the test's home.
    std::filesystem::path settingsFile() const { return m_home->configHome() / "com.gantrix.Brantle/settings.json"; }
    /// The widget state file the instance writes whenever what it shows changes, among it whether it holds web links.
    std::filesystem::path widgetFile() const
    {
        return m_home->dataHome() / "GNTX.com.gantrix.quib/brantle-widget.json";
    }
    /// True once the instance shows itself as the default browser (`isDefault`) or not; false at the deadline.
    bool waitShownAsDefault(bool isDefault, std::chrono::milliseconds within = deadline) const
    {
        const std::string wanted = isDefault ? "\"isDefault\":true" : "\"isDefault\":false";
        return waitUntil(
            [this, &wanted] {
                return readText(widgetFile()).find(wanted) != std::string::npos;
            },
            within);
    }
    /// Writes the settings the instance starts with.
    void writeSettings(const brantle::BrantleSettings &settings) const
    {
        testsupport::writeText(settingsFile(), gantrix::Json::writeStoreJson(settings.toJson()));
    }

    /// Why the test's display cannot be used; empty when it can.
    virtual std::string displayProblem() const { return x11Failure(); }
    /// The programs that drive the instance's windows, looked up on PATH.
    virtual QStringList tools() const { return {QStringLiteral("xdotool")}; }

    /// Makes the instance a test desktop's, under `name` instead of its real name: it leaves the desktop's
    /// default handlers alone, as every other test program does.
    void useTestName(const QString &name)
    {
        m_name = name;
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        for (const QString &variable :
            {QStringLiteral("GANTRIX_TEST_DESKTOP"), QStringLiteral("XDG_CURRENT_DESKTOP")}) {
            if (system.contains(variable)) {
                m_environment.insert(variable, system.value(variable));
            }
        }
        m_environment.insert(QStringLiteral("GANTRIX_TEST_BUS_NAME"), name);
    }

    /// Starts the instance in the background (`command`: the program and its arguments; none: the program alone);
    /// true once it owns its name.
    bool startInstance(std::chrono::milliseconds within = deadline, QStringList command = {})
    {
        m_instance.setProcessEnvironment(m_environment);
        // its error output goes to a file, read for painter warnings when it ends and shown then (a forwarded
        // channel would win over the file)
        m_instance.setProcessChannelMode(QProcess::SeparateChannels);
        m_instance.setStandardErrorFile(QString::fromStdString(instanceOutput().string()), QIODevice::Append);
        endWithTestProgram(m_instance);
        const QString program = command.isEmpty() ? QString::fromStdString(m_program.string()) : command.takeFirst();
        m_instance.start(program, command);
        return m_instance.waitForStarted(static_cast<int>(within.count()))
            && waitUntil(
                [this] {
                    return m_bus->owned(m_name);
                },
                within);
    }

    void stopInstance()
    {
        if (m_instance.state() != QProcess::NotRunning) {
            m_instance.terminate();
            if (!m_instance.waitForFinished(5000)) {
                m_instance.kill();
                m_instance.waitForFinished(5000);
            }
        }
        // one started for links runs on its own, once the command that started it has ended
        QDBusConnection bus = m_bus ? m_bus->connection() : QDBusConnection(QString());
        if (bus.isConnected()) {
            const QDBusReply<uint> pid = bus.interface()->servicePid(m_name);
            if (pid.isValid() && pid.value() > 0) {
                ::kill(static_cast<pid_t>(pid.value()), SIGTERM);
                waitUntil(
                    [this] {
                        return !m_bus->owned(m_name);
                    },
                    std::chrono::milliseconds(5000));
            }
        }
    }

    /// Runs a program to its end with the instance's environment; its exit status and what it printed.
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

    /// Runs the program itself, as a second process, to its end.
    std::pair<int, std::string> brantle(const QStringList &arguments) const
    {
        return run(QString::fromStdString(m_program.string()), arguments);
    }

    /// Runs xdotool, a second X client, to its end; true when it did what it was asked.
    bool xdotool(const QStringList &arguments) const { return run(QStringLiteral("xdotool"), arguments).first == 0; }

    /// The first visible window titled exactly `title`; none while there is none.
    std::optional<std::string> visibleWindow(const QString &title) const
    {
        const auto [found, windows] = run(QStringLiteral("xdotool"),
            {QStringLiteral("search"),
                QStringLiteral("--onlyvisible"),
                QStringLiteral("--name"),
                QLatin1Char('^') + title + QLatin1Char('$')});
        if (found != 0 || windows.empty()) {
            return std::nullopt;
        }
        return windows.substr(0, windows.find('\n'));
    }

    /// Where the window `id` is on screen; none when it is gone.
    std::optional<QRect> windowFrame(const std::string &id) const
    {
        const std::pair<int, std::string> answer = run(QStringLiteral("xdotool"),
            {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromStdString(id)});
        const std::string &shell = answer.second;
        if (answer.first != 0) {
            return std::nullopt;
        }
        const auto value = [&shell](const std::string &name) {
            const std::size_t at = shell.find(name + "=");
            return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + name.size() + 1);
        };
        return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    }

    /// The window that holds the keyboard; none when xdotool cannot tell.
    std::optional<std::string> focusedWindow() const
    {
        const auto [status, focus] =
            run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
        if (status != 0) {
            return std::nullopt;
        }
        return focus.substr(0, focus.find('\n'));
    }

    /// Gives the window titled exactly `title` the keyboard once it is on screen, as a desktop does; false when it
    /// never shows.
    bool focusWindow(const QString &title) const
    {
        const auto [found, windows] = run(QStringLiteral("xdotool"),
            {QStringLiteral("search"),
                QStringLiteral("--sync"),
                QStringLiteral("--onlyvisible"),
                QStringLiteral("--name"),
                QLatin1Char('^') + title + QLatin1Char('$')});
        if (found != 0) {
            return false;
        }
        const QString window = QString::fromStdString(windows.substr(0, windows.find('\n')));
        return run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}).first
            == 0;
    }

    /// Types keys into the focused window, a little apart so each lands after the one before.
    void keys(const QStringList &names, int apartMs = 60) const
    {
        QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(apartMs)};
        arguments.append(names);
        EXPECT_EQ(run(QStringLiteral("xdotool"), arguments).first, 0);
    }

    /// Types text into the focused window.
    void type(const QString &text) const
    {
        EXPECT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("type"), text}).first, 0);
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
    std::optional<TemporaryHome> m_home;
    std::filesystem::path m_program;
    QProcessEnvironment m_environment;
    QProcess m_instance;
    /// The name the instance claims on the bus.
    QString m_name = QStringLiteral("com.gantrix.Brantle");
};

} // namespace testsupport
