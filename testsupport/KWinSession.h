// A headless KWin for the Wayland tests that need a compositor which prevents focus stealing: it runs on its
// virtual backend with one 1280 x 800 output, in a private runtime folder, as the user the test program runs as
// (an unprivileged one when the tests were started as root, see SwaySession.h).
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/ServerProcess.h"

namespace testsupport
{

/// A headless kwin_wayland with a fresh home (no configuration of the machine's user), stopped when destroyed.
class KWinSession final
{
public:
    KWinSession()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "kwin-tests-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) {
            m_failure = std::string("no temporary folder: ") + std::strerror(errno);
            return;
        }
        m_folder = folder;
        m_runtime = m_folder / "runtime";
        std::filesystem::create_directory(m_runtime);
        std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all);
        // The installed program carries a file capability (raising its own resource limits); where that
        // capability is outside the bounding set, as in containers, the kernel refuses to run the file at all. A
        // copy without it runs everywhere; the copy keeps the name, which KWin's own platform plugin checks.
        const std::filesystem::path installed = "/usr/bin/kwin_wayland";
        std::error_code error;
        const std::filesystem::path program = m_folder / "bin/kwin_wayland";
        std::filesystem::create_directory(m_folder / "bin", error);
        if (!std::filesystem::copy_file(installed, program, error)) {
            m_failure = "kwin_wayland is not installed (install the kwin-wayland package): " + error.message();
            return;
        }
        std::filesystem::permissions(program, std::filesystem::perms::owner_all, error);
        const std::filesystem::path ready = m_folder / "ready";
        if (::mkfifo(ready.c_str(), 0600) != 0) {
            m_failure = std::string("no pipe: ") + std::strerror(errno);
            return;
        }
        // opened before kwin starts, so its writer always finds a reader
        const int readyFd = ::open(ready.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (readyFd < 0) {
            m_failure = std::string("no pipe: ") + std::strerror(errno);
            return;
        }
        // kwin starts the programs it is given once it takes clients, with its display in their variables
        const std::string announce = "sh -c 'echo \"$WAYLAND_DISPLAY\" > " + ready.string() + "'";
        const std::string log = (m_folder / "kwin.log").string();
        const std::string programText = program.string();
        const char *argv[] = {programText.c_str(),
            "--virtual",
            "--width",
            "1280",
            "--height",
            "800",
            "--socket",
            "wayland-kwin",
            "--no-lockscreen",
            "--no-global-shortcuts",
            "--no-kactivities",
            announce.c_str(),
            nullptr};
        m_pid = startServer(
            argv,
            [this, &log] {
                const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                dup2(out, 1);
                dup2(out, 2);
                ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
                ::setenv("HOME", m_folder.c_str(), 1);
                // drawn by the processor into memory: no GPU needed, and less work than emulated OpenGL
                ::setenv("KWIN_COMPOSE", "Q", 1);
                ::unsetenv("DISPLAY");
                ::unsetenv("WAYLAND_DISPLAY");
                ::unsetenv("QT_QPA_PLATFORM");
                // no session bus of anyone else's: what kwin offers there is no test's business
                ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            },
            "kwin-wayland",
            m_failure);
        if (m_pid == 0) {
            close(readyFd);
            return;
        }
        const std::string line = readServerLine(readyFd);
        close(readyFd);
        if (line.empty()) {
            m_failure = "kwin_wayland did not start; its log: " + logText();
            stop();
            return;
        }
        m_display = (m_runtime / line).string();
    }

    ~KWinSession()
    {
        stop();
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    KWinSession(const KWinSession &) = delete;
    KWinSession &operator=(const KWinSession &) = delete;

    /// True while the compositor runs.
    bool running() const { return m_pid > 0 && !m_display.empty(); }
    /// The compositor's socket as an absolute path, for WAYLAND_DISPLAY; empty when it did not start.
    const std::string &display() const { return m_display; }
    /// Why the compositor did not start; empty when it runs.
    const std::string &failure() const { return m_failure; }
    /// What the compositor wrote so far.
    std::string logText() const
    {
        std::ifstream in(m_folder / "kwin.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    void stop() { stopServer(m_pid); }

    pid_t m_pid = 0;
    std::filesystem::path m_folder;
    std::filesystem::path m_runtime;
    std::string m_display;
    std::string m_failure;
};

} // namespace testsupport
