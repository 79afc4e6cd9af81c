// X11 test programs: each runs on an Xvfb server of its own, started on a free display, with Qt on xcb. Where no
// server can be started the tests fail and say why. Register the environment once per test program:
//     const auto *const x11 = ::testing::AddGlobalTestEnvironment(new testsupport::XvfbEnvironment);
// and begin each test with ASSERT_EQ(testsupport::x11Failure(), "").
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>

#include "testsupport/ServerProcess.h"

extern char **environ;

namespace testsupport
{

/// Runs `argv` (a program looked up on PATH, such as a second X client) and waits for it; its exit status, or -1
/// when it could not run or was killed. Its output goes to the test's stderr.
inline int runProgram(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &arg : argv) {
        args.push_back(const_cast<char *>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// An Xvfb server on a display it picks itself (-displayfd tells which once it accepts clients); stopped when
/// destroyed.
class XvfbSession final
{
public:
    XvfbSession()
    {
        // the server writes its display number to descriptor 3 when it is ready
        const char *argv[] =
            {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset", nullptr};
        const std::string number = startQuietServer(argv, "xvfb", m_pid, m_failure);
        m_display = number.empty() ? std::string() : ":" + number;
    }

    ~XvfbSession() { stop(); }
    XvfbSession(const XvfbSession &) = delete;
    XvfbSession &operator=(const XvfbSession &) = delete;

    /// True while the server runs.
    bool running() const { return m_pid > 0 && !m_display.empty(); }
    /// The display, such as ":3"; empty when the server did not start.
    const std::string &display() const { return m_display; }
    /// Why the server did not start; empty when it runs.
    const std::string &failure() const { return m_failure; }

private:
    void stop() { stopServer(m_pid); }

    pid_t m_pid = 0;
    std::string m_display;
    std::string m_failure;
};

/// Why this program's X11 tests cannot run (a failure, never a skip: the harness is a dependency); empty once the
/// server and the application are up.
inline std::string &x11Failure()
{
    static std::string reason = "the X11 test environment was not set up";
    return reason;
}

/// The test program's X11 set-up: an Xvfb server, DISPLAY pointing at it, Qt on xcb and the application that
/// `makeApp` creates (a QGuiApplication unless told otherwise). Torn down after the last test.
class XvfbEnvironment : public ::testing::Environment
{
public:
    using MakeApp = std::function<std::unique_ptr<QGuiApplication>(int &argc, char **argv)>;

    explicit XvfbEnvironment(MakeApp makeApp = {})
        : m_makeApp(std::move(makeApp))
    {
    }

    void SetUp() override
    {
        m_server = std::make_unique<XvfbSession>();
        if (!m_server->running()) {
            x11Failure() = "no X server could be started: " + m_server->failure();
            return;
        }
        setenv("DISPLAY", m_server->display().c_str(), 1);
        // Qt wants a private runtime folder
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            std::string runtime = (std::filesystem::temp_directory_path() / "x11-tests-runtime-XXXXXX").string();
            if (mkdtemp(runtime.data())) {
                setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
                m_runtime = runtime;
            }
        }
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        m_app = m_makeApp ? m_makeApp(m_argc, m_argv) : std::make_unique<QGuiApplication>(m_argc, m_argv);
        x11Failure().clear();
    }

    void TearDown() override
    {
        m_app.reset();
        m_server.reset();
        if (!m_runtime.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_runtime, ignored);
            unsetenv("XDG_RUNTIME_DIR");
        }
        x11Failure() = "the X11 test environment was torn down";
    }

private:
    MakeApp m_makeApp;
    int m_argc = 1;
    char m_name[10] = "x11-tests";
    char *m_argv[2] = {m_name, nullptr};
    std::string m_runtime; ///< the runtime folder made for Qt, if one was
    std::unique_ptr<XvfbSession> m_server;
    std::unique_ptr<QGuiApplication> m_app;
};

} // namespace testsupport
