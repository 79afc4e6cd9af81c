// The click's activation token brings an open window of the instance forward: under a compositor that prevents
// focus stealing (KWin) a start without links and the own scheme's settings link, each with the token a focused
// program got for the click, raise the settings window, and without a token it stays behind; sway, which by default
// lets no activation take the focus, marks the window as asking for attention instead.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QProcess>

#include "Brantle/tests/wayland/KWinInstance.h"
#include "Brantle/tests/wayland/WaylandInstance.h"
#include "Brantle/tests/x11/LiveInstance.h"
#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/Fallback.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/EndsWithProgram.h"
#include "testsupport/Files.h"
#include "testsupport/RecordingPrograms.h"
#include "testsupport/SwaySession.h"

using namespace brantle;

namespace
{

/// The plain test client (testsupport/wayland/ActivationClient.cpp): a window of its own whose focus it reports,
/// and tokens for it on request.
class ActivationClient
{
public:
    ActivationClient(const std::filesystem::path &program,
        const QProcessEnvironment &environment,
        const QString &title = QStringLiteral("Activation client"))
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        testsupport::endWithTestProgram(m_process);
        m_process.start(QString::fromStdString(program.string()), {title});
    }
    ~ActivationClient()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ActivationClient(const ActivationClient &) = delete;
    ActivationClient &operator=(const ActivationClient &) = delete;

    /// True once the client said `line` (since it started); false at the deadline.
    bool waitFor(const std::string &line, std::chrono::milliseconds within)
    {
        return testsupport::waitUntil(
            [&] {
                return said(line);
            },
            within);
    }
    /// True when the client said `line` (since it started).
    bool said(const std::string &line) { return count(line) > 0; }
    /// How often the client said `line` (since it started).
    std::ptrdiff_t count(const std::string &line)
    {
        read();
        return std::count(m_lines.begin(), m_lines.end(), line);
    }
    /// Activates the client's own window with `token`, as a running program does with the token it was started with.
    void activate(const std::string &token) { m_process.write(QByteArray::fromStdString("activate " + token + "\n")); }
    /// A token for the client's window and its last press; empty when the compositor gave none.
    std::string token(std::chrono::milliseconds within)
    {
        const std::size_t before = m_lines.size();
        m_process.write("token\n");
        std::string token;
        testsupport::waitUntil(
            [&] {
                read();
                for (std::size_t i = before; i < m_lines.size(); ++i) {
                    if (m_lines[i].rfind("token", 0) == 0) {
                        token = m_lines[i].size() > 6 ? m_lines[i].substr(6) : std::string("none");
                        return true;
                    }
                }
                return false;
            },
            within);
        return token == "none" ? std::string() : token;
    }

private:
    void read()
    {
        while (m_process.canReadLine()) {
            m_lines.push_back(m_process.readLine().trimmed().toStdString());
        }
    }

    QProcess m_process;
    std::vector<std::string> m_lines;
};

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

/// Finds the test client built beside `program` (the program's `brantle`) and puts its path in `client`.
::testing::AssertionResult clientBuilt(const std::filesystem::path &program, std::filesystem::path &client)
{
    client = program.parent_path().parent_path() / "testsupport/activation-client";
    if (std::filesystem::exists(client)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the test client is not built at " << client;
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

class ActivationKWin : public testsupport::KWinInstanceTest
{
protected:
    void SetUp() override
    {
        KWinInstanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(clientBuilt(m_program, m_client));
    }

    /// A new client window, once it has the keyboard (KWin gives it to a new window).
    std::unique_ptr<ActivationClient> focusedClient()
    {
        auto client = std::make_unique<ActivationClient>(m_client, m_environment);
        EXPECT_TRUE(client->waitFor("focus in", deadline)) << "the test client never got the keyboard";
        return client;
    }

    std::filesystem::path m_client;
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
    ASSERT_TRUE(launcher->waitFor("focus out", deadline)) << "the picker never took the keyboard";
    ASSERT_TRUE(keyboard({QStringLiteral("1")}));
    std::string handed;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const std::string environment = testsupport::readText(installed.program.envFile());
            const std::size_t at = environment.find("XDG_ACTIVATION_TOKEN=");
            if (at == std::string::npos) {
                return false;
            }
            const std::size_t from = at + std::string("XDG_ACTIVATION_TOKEN=").size();
            handed = environment.substr(from, environment.find('\n', from) - from);
            return true;
        },
        deadline))
        << "the picked browser did not start with a token";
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
