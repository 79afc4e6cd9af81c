// A real instance under a headless compositor of a suite's own (KWin, mutter), beside the sway of the test program,
// and the plain test client (testsupport/wayland/ActivationClient.cpp) driven from a test: a window of another
// program whose keyboard focus tells where the compositor put the focus (neither compositor lets a client read its
// windows), and that asks for activation tokens as a launcher does.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "Brantle/tests/x11/LiveInstance.h"
#include "testsupport/EndsWithProgram.h"
#include "testsupport/SwaySession.h"
#include "testsupport/WaitUntil.h"

namespace testsupport
{

/// The plain test client (testsupport/wayland/ActivationClient.cpp): a window of its own whose focus it reports,
/// and tokens for it on request.
class ActivationClient
{
public:
    /// Maps a window titled `title`, of the program `appId` (none: unnamed).
    ActivationClient(const std::filesystem::path &program,
        const QProcessEnvironment &environment,
        const QString &title = QStringLiteral("Activation client"),
        const QString &appId = {})
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithTestProgram(m_process);
        QStringList arguments{title};
        if (!appId.isEmpty()) {
            arguments.append(appId);
        }
        m_process.start(QString::fromStdString(program.string()), arguments);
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
        return waitUntil(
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
    /// Copies `text` while the window has the keyboard, handing it over when asked unless `silent`; true once the
    /// compositor has the selection.
    bool copy(const std::string &text, bool silent, std::chrono::milliseconds within)
    {
        const std::ptrdiff_t before = count("copied");
        m_process.write(QByteArray::fromStdString((silent ? "copy-silent " : "copy ") + text + "\n"));
        return waitUntil(
            [&] {
                return count("copied") > before;
            },
            within);
    }
    /// A token for the client's window and its last press; empty when the compositor gave none.
    std::string token(std::chrono::milliseconds within)
    {
        const std::size_t before = m_lines.size();
        m_process.write("token\n");
        std::string token;
        waitUntil(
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

/// Finds the test client built beside `program` (the program's `brantle`) and puts its path in `client`.
inline ::testing::AssertionResult clientBuilt(const std::filesystem::path &program, std::filesystem::path &client)
{
    client = program.parent_path().parent_path() / "testsupport/activation-client";
    if (std::filesystem::exists(client)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the test client is not built at " << client;
}

/// A live instance under a compositor `Session` (KWinSession, MutterSession) that the suite starts once; the test's
/// programs reach it through WAYLAND_DISPLAY.
template<class Session>
class CompositorInstanceTest : public LiveInstanceTest
{
protected:
    // generous: on a loaded machine the instance can take long to start
    static constexpr std::chrono::milliseconds deadline{60000};

    static void SetUpTestSuite()
    {
        if (waylandFailure().empty()) {
            s_compositor = std::make_unique<Session>();
        }
    }
    static void TearDownTestSuite() { s_compositor.reset(); }

    std::string displayProblem() const override
    {
        if (!waylandFailure().empty()) {
            return waylandFailure();
        }
        return s_compositor == nullptr || !s_compositor->running() ? "the suite's compositor could not be started: "
                + (s_compositor != nullptr ? s_compositor->failure() : std::string())
                                                                   : std::string();
    }
    QStringList tools() const override { return {}; }

    void SetUp() override
    {
        LiveInstanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(clientBuilt(m_program, m_client));
        m_environment.remove(QStringLiteral("DISPLAY"));
        m_environment.remove(QStringLiteral("SWAYSOCK"));
        m_environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromStdString(s_compositor->display()));
    }

    /// A new client window titled `title`, once it has the keyboard (both compositors give it to a new window).
    std::unique_ptr<ActivationClient> focusedClient(const QString &title = QStringLiteral("Activation client"))
    {
        auto client = std::make_unique<ActivationClient>(m_client, m_environment, title);
        EXPECT_TRUE(client->waitFor("focus in", deadline)) << "the test client never got the keyboard";
        return client;
    }

    static inline std::unique_ptr<Session> s_compositor;
    std::filesystem::path m_client;
};

} // namespace testsupport
