// What the headless compositors of the Wayland tests share: a private folder with their home, runtime folder and
// log, a pipe on which they say they take clients, and an end when the session object goes.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/ServerProcess.h"

namespace testsupport
{

/// A compositor run for the tests, stopped and its folder removed when destroyed.
class CompositorSession
{
public:
    CompositorSession(const CompositorSession &) = delete;
    CompositorSession &operator=(const CompositorSession &) = delete;

    /// True while the compositor runs.
    bool running() const { return m_pid > 0 && !m_display.empty(); }
    /// The compositor's socket as an absolute path, for WAYLAND_DISPLAY; empty when it did not start.
    const std::string &display() const { return m_display; }
    /// Why the compositor did not start; empty when it runs.
    const std::string &failure() const { return m_failure; }
    /// What the compositor wrote so far.
    std::string logText() const
    {
        std::ifstream in(m_folder / m_log);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

protected:
    /// Makes the private folder "<name>-tests-XXXXXX" with its runtime folder and ready pipe; on failure says why.
    explicit CompositorSession(const std::string &name)
        : m_name(name)
        , m_log(name + ".log")
    {
        std::string folder = (std::filesystem::temp_directory_path() / (name + "-tests-XXXXXX")).string();
        if (::mkdtemp(folder.data()) == nullptr) {
            m_failure = std::string("no temporary folder: ") + std::strerror(errno);
            return;
        }
        m_folder = folder;
        m_runtime = m_folder / "runtime";
        std::filesystem::create_directory(m_runtime);
        std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all);
        if (::mkfifo(readyPipe().c_str(), 0600) != 0) {
            m_failure = std::string("no pipe: ") + std::strerror(errno);
        }
    }

    ~CompositorSession()
    {
        stopServer(m_pid);
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }

    /// The session's private folder, its home.
    const std::filesystem::path &folder() const { return m_folder; }
    /// The pipe the compositor's start-up command writes its ready line to.
    std::filesystem::path readyPipe() const { return m_folder / "ready"; }

    /// Runs the compositor `argv` (from the Debian `package`) with its output in the log, its own home and runtime
    /// folder and no display of anyone else's; `environment` sets the rest in the child. The line it wrote to the
    /// ready pipe; empty, with `failure()` saying why and the compositor stopped, when it did not get that far.
    std::string start(const char *const argv[], const std::function<void()> &environment, const char *package)
    {
        // opened before the compositor starts, so its writer always finds a reader
        const int readyFd = ::open(readyPipe().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (readyFd < 0) {
            m_failure = std::string("no pipe: ") + std::strerror(errno);
            return {};
        }
        const std::string log = (m_folder / m_log).string();
        m_pid = startServer(
            argv,
            [this, &log, &environment] {
                const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                dup2(out, 1);
                dup2(out, 2);
                ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
                ::setenv("HOME", m_folder.c_str(), 1);
                ::unsetenv("DISPLAY");
                ::unsetenv("WAYLAND_DISPLAY");
                environment();
            },
            package,
            m_failure);
        const std::string line = m_pid == 0 ? std::string() : readServerLine(readyFd);
        close(readyFd);
        if (m_pid != 0 && line.empty()) {
            m_failure = m_name + " did not start; its log: " + logText();
            stopServer(m_pid);
        }
        return line;
    }

    /// Names the compositor's socket, `socket` in its runtime folder.
    void setDisplay(const std::string &socket) { m_display = (m_runtime / socket).string(); }
    /// Records why the compositor cannot run and stops it.
    void fail(std::string why)
    {
        m_failure = std::move(why);
        stopServer(m_pid);
    }

private:
    std::string m_name;
    std::string m_log;
    pid_t m_pid = 0;
    std::filesystem::path m_folder;
    std::filesystem::path m_runtime;
    std::string m_display;
    std::string m_failure;
};

} // namespace testsupport
