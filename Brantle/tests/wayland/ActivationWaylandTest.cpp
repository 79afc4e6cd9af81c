// The click's activation token brings an open window of the instance forward: under a compositor that prevents
// focus stealing (KWin) a start without links and the own scheme's settings link, each with the token a focused
// program got for the click, raise the settings window, and without a token it stays behind; sway, which by default
// lets no activation take the focus, marks the window as asking for attention instead.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

#include "Brantle/tests/wayland/KWinInstance.h"
#include "Brantle/tests/wayland/WaylandInstance.h"
#include "Brantle/tests/x11/LiveInstance.h"
#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/Fallback.h"
#include "Platform/InstanceAddress.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"
#include "testsupport/RecordingPrograms.h"
#include "testsupport/SwaySession.h"

using namespace brantle;
using testsupport::ActivationClient;
using testsupport::clientBuilt;

namespace
{

/// The two ways a launcher asks the running instance for its settings.
struct SettingsRequest {
    const char *label;
    QStringList arguments;
};

std::vector<SettingsRequest> settingsRequests()
{
    return {
        {"a start without links (what a launcher runs)", {}},
        {"the own scheme's settings link", {QStringLiteral("brantle://settings")}},
    };
}

/// Runs `program` (the program's `brantle`) with `arguments` as a launcher would, with the click's `token` (none:
/// empty), to its end.
void runLaunched(const std::filesystem::path &program,
    QProcessEnvironment environment,
    const QStringList &arguments,
    const std::string &token)
{
    if (!token.empty()) {
        environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QString::fromStdString(token));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(program.string()), arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << arguments.join(QLatin1Char(' ')).toStdString();
}

/// The activation token the program `started` got in its environment at its last start; empty until it started.
std::string handedToken(const testsupport::RecordingProgram &started)
{
    const std::string environment = testsupport::readText(started.envFile());
    const std::string name = "XDG_ACTIVATION_TOKEN=";
    const std::size_t at = environment.find(name);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t from = at + name.size();
    return environment.substr(from, environment.find('\n', from) - from);
}

class ActivationKWin : public testsupport::KWinInstanceTest
{
protected:
    /// Once the picker has taken the keyboard from `launcher`, picks its first choice by key: the token `chosen`
    /// started with; empty when the picker never came or the program got none.
    std::string pickFirst(ActivationClient &launcher, const testsupport::RecordingProgram &chosen) const
    {
        std::string handed;
        if (launcher.waitFor("focus out", deadline) && keyboard({QStringLiteral("1")})) {
            testsupport::waitUntil(
                [&] {
                    handed = handedToken(chosen);
                    return !handed.empty();
                },
                deadline);
        }
        return handed;
    }
};

} // namespace

TEST_F(ActivationKWin, TheClicksTokenRaisesTheOpenSettingsWindow)
{
    BrantleSettings settings;
    settings.onboarded = true;
    writeSettings(settings);
    // a window of another program first: the settings window, new, takes the keyboard from it, so it is on screen
    auto first = focusedClient();
    ASSERT_TRUE(startInstance(deadline));
    ASSERT_TRUE(first->waitFor("focus out", deadline)) << "the settings window never came";

    for (const SettingsRequest &c : settingsRequests()) {
        SCOPED_TRACE(c.label);
        // the program the user works in now holds the keyboard, the settings window open behind it
        auto focused = focusedClient();
        // without a token the settings stay behind: asked twice, the first request has reached the compositor
        // before the second is answered; the client's token request is the compositor's answer to both
        runLaunched(m_program, m_environment, c.arguments, {});
        runLaunched(m_program, m_environment, c.arguments, {});
        const std::string token = focused->token(deadline);
        ASSERT_FALSE(token.empty()) << "the focused client got no token";
        EXPECT_FALSE(focused->said("focus out")) << "raised without a token";
        // the click's token raises them
        runLaunched(m_program, m_environment, c.arguments, token);
        EXPECT_TRUE(focused->waitFor("focus out", deadline)) << "the settings window stayed behind";
        EXPECT_EQ(first->count("focus in"), 1) << "another window came forward";
    }
}

TEST_F(ActivationKWin, ARunningBrowserInstalledMeanwhileComesForwardWhenPickedByKey)
{
    BrantleSettings settings;
    settings.onboarded = true;
    // every web link asks
    settings.fallbacks["web"] = Fallback{true, std::nullopt};
    writeSettings(settings);
    // the browser's window is open before the program starts; the program starts as at login, showing nothing
    auto browser = std::make_unique<ActivationClient>(m_client, m_environment, QStringLiteral("Browser"));
    ASSERT_TRUE(browser->waitFor("focus in", deadline));
    ASSERT_TRUE(startInstance(deadline, {QString::fromStdString(m_program.string()), QStringLiteral("--login")}));

    // installed while the program runs: its start hands the link and the token to the open window, as a browser
    // that is already running does
    const testsupport::RecordingBrowser installed = testsupport::writeRecordingBrowser(m_home->applications(),
        m_home->root(),
        "org.example.Running",
        "Running Browser");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            return brantle({QStringLiteral("browsers")}).second.find("org.example.Running") != std::string::npos;
        },
        deadline))
        << "the new browser is not offered";

    auto launcher = focusedClient();
    const std::string click = launcher->token(deadline);
    ASSERT_FALSE(click.empty()) << "the launcher got no token";
    runLaunched(m_program, m_environment, {QStringLiteral("https://example.com/picked")}, click);
    const std::string handed = pickFirst(*launcher, installed.program);
    ASSERT_FALSE(handed.empty()) << "the picked browser did not start with a token";
    const std::ptrdiff_t before = browser->count("focus in");
    browser->activate(handed);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            return browser->count("focus in") > before;
        },
        deadline))
        << "the picked browser stayed behind";
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            return installed.program.logged("https://example.com/picked");
        },
        deadline));
}

TEST_F(ActivationKWin, TheFirstRunWindowStaysInFrontOfABrowserThatShowsLate)
{
    // a new home: the first link asks in the picker, and the first-run window follows it
    const testsupport::RecordingBrowser chosen =
        testsupport::writeRecordingBrowser(m_home->applications(), m_home->root(), "org.example.Late", "Late Browser");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
    auto launcher = focusedClient(QStringLiteral("Launcher"));
    const std::string click = launcher->token(deadline);
    ASSERT_FALSE(click.empty()) << "the launcher got no token";
    m_environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QString::fromStdString(click));
    ASSERT_TRUE(startInstance(deadline,
        {QString::fromStdString(m_program.string()), QStringLiteral("https://example.com/first")}));
    m_environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    const std::string handed = pickFirst(*launcher, chosen.program);
    ASSERT_FALSE(handed.empty()) << "the chosen browser did not start with a token";
    // the browser shows nothing while the picker waits for it: the picker goes (the launcher has the keyboard a
    // moment) and the first-run window takes the keyboard
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return launcher->count("focus out") == 2;
        },
        deadline))
        << "the first-run window never took the keyboard";

    // the instance answers a question asked after that, so it has made its window's own first requests to KWin;
    // asked on the test's own connection, which needs no program to start: the browser's window has to come while
    // the first-run window still holds its token
    QDBusMessage ask = QDBusMessage::createMethodCall(m_name,
        QString::fromStdString(platform::InstanceAddress::pathFor(m_name.toStdString())),
        QStringLiteral("com.gantrix.Brantle.Actions"),
        QStringLiteral("WhereWillItOpen"));
    ask.setArguments({QStringLiteral("https://example.com/")});
    const QDBusMessage answer = m_bus->connection().call(ask, QDBus::Block, static_cast<int>(deadline.count()));
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage)
        << "the instance never answered: " << answer.errorMessage().toStdString();

    // only now the browser's window comes, with its token, as a browser making its first profile does
    testsupport::ActivationClient browser(m_client,
        m_environment,
        QStringLiteral("Browser"),
        QStringLiteral("org.example.Late"));
    browser.activate(handed);
    ASSERT_TRUE(browser.waitFor("focus in", deadline)) << "the browser's window never came";
    EXPECT_TRUE(browser.waitFor("focus out", deadline)) << "the first-run window stayed behind the browser";
    EXPECT_EQ(launcher->count("focus in"), 2) << "the keyboard went elsewhere than the first-run window";
}

namespace
{

class ActivationSway : public testsupport::WaylandInstanceTest
{
protected:
    void SetUp() override
    {
        WaylandInstanceTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(clientBuilt(m_program, m_client));
    }

    std::filesystem::path m_client;
};

} // namespace

TEST_F(ActivationSway, TheClicksTokenReachesTheOpenSettingsWindow)
{
    BrantleSettings settings;
    settings.onboarded = true;
    writeSettings(settings);
    ASSERT_TRUE(startInstance(deadline));
    ASSERT_TRUE(waitForFocused("Settings"));

    for (const SettingsRequest &c : settingsRequests()) {
        SCOPED_TRACE(c.label);
        // the program the user works in now has the focus, the settings window open beside it
        auto client = std::make_unique<ActivationClient>(m_client, m_environment, QStringLiteral("Working"));
        ASSERT_TRUE(waitForFocused("Working"));
        runLaunched(m_program, m_environment, c.arguments, {});
        runLaunched(m_program, m_environment, c.arguments, {});
        const std::string token = client->token(deadline);
        ASSERT_FALSE(token.empty()) << "the client got no token";
        EXPECT_FALSE(swayWindow("Settings").value_or(testsupport::SwayWindow{}).urgent) << "activated without a token";
        runLaunched(m_program, m_environment, c.arguments, token);
        EXPECT_TRUE(testsupport::waitUntil(
            [&] {
                return swayWindow("Settings").value_or(testsupport::SwayWindow{}).urgent;
            },
            deadline))
            << "the settings window never heard of the click";
        // the client goes: the settings have the focus again, and sway forgets their call for attention
        client.reset();
        EXPECT_TRUE(testsupport::waitUntil(
            [&] {
                const auto settings = swayWindow("Settings");
                return settings && settings->focused && !settings->urgent;
            },
            deadline));
    }
}
