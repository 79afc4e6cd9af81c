// Wayland test programs: each runs a headless sway of its own (a tiling compositor, so a window that does not
// declare a fixed size is tiled across the screen), with Qt's Wayland platform for the programs it starts. sway
// refuses to run as root, so a test program started as root first becomes an unprivileged user
// (`runAsUnprivilegedUser` at the top of main) and runs everything, the compositor included, as that user. Where no
// compositor can be started the tests fail and say why. Register the environment once per test program:
//     ::testing::AddGlobalTestEnvironment(new testsupport::WaylandEnvironment);
// and begin each test with REQUIRE_WAYLAND().
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include "testsupport/CompositorSession.h"
#include "testsupport/TestProgram.h"

namespace testsupport
{

/// The user a test program started as root runs as.
inline constexpr const char *unprivilegedUser = "nobody";

/// When this process runs as root, runs the same program with the same arguments as `unprivilegedUser` instead
/// (through setpriv) and never returns; it ends the process with a message when that cannot be done. Otherwise
/// does nothing.
inline void runAsUnprivilegedUser(int argc, char **argv)
{
    if (::geteuid() != 0) {
        return;
    }
    const passwd *user = ::getpwnam(unprivilegedUser);
    if (user == nullptr) {
        std::fprintf(stderr,
            "the Wayland tests run as root need the user %s to run the compositor as\n",
            unprivilegedUser);
        endTestProgram(1);
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // the user must be able to reach the program (and the build folder beside it) through every folder above it;
    // where one is closed to others (a checkout in root's home), it is given the right to pass through folders
    bool closed = false;
    for (std::filesystem::path folder = self.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        struct stat status {
        };
        closed = closed || (::stat(folder.c_str(), &status) == 0 && (status.st_mode & S_IXOTH) == 0);
        if (folder == folder.root_path()) {
            break;
        }
    }
    const std::string uid = "--reuid=" + std::to_string(user->pw_uid);
    const std::string gid = "--regid=" + std::to_string(user->pw_gid);
    std::vector<const char *> command{"setpriv", uid.c_str(), gid.c_str(), "--clear-groups"};
    if (closed) {
        command.insert(command.end(), {"--inh-caps=+dac_read_search", "--ambient-caps=+dac_read_search"});
    }
    command.insert(command.end(), {"--", self.c_str()});
    for (int i = 1; i < argc; ++i) {
        command.push_back(argv[i]);
    }
    command.push_back(nullptr);
    // root's home is not the unprivileged user's to read; each test makes its own
    ::setenv("HOME", "/tmp", 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    // the program that follows, as the other user, starts a bus and a folder of its own; this one's would be left
    // behind, and a process of that user may not signal root's bus when it ends
    releaseBeforeExec();
    ::execvp(command[0], const_cast<char **>(command.data()));
    std::fprintf(stderr, "cannot run the Wayland tests as %s: setpriv: %s\n", unprivilegedUser, std::strerror(errno));
    endTestProgram(1);
}

/// A headless sway with a configuration of its own (no Xwayland, one 1280 x 800 output), in a private runtime folder;
/// stopped when destroyed.
class SwaySession final : public CompositorSession
{
public:
    SwaySession()
        : CompositorSession("sway")
    {
        if (!failure().empty()) {
            return;
        }
        // sway runs the exec line once it takes clients, with its own variables set
        std::ofstream(folder() / "config") << "xwayland disable\n"
                                              "output HEADLESS-1 resolution 1280x800 position 0 0\n"
                                              "exec echo \"$WAYLAND_DISPLAY $SWAYSOCK\" > "
                                           << readyPipe().string() << "\n";
        const std::string config = (folder() / "config").string();
        const char *argv[] = {"sway", "-c", config.c_str(), nullptr};
        const std::string line = start(
            argv,
            [] {
                // no devices and no GPU: the headless backend draws into memory
                ::setenv("WLR_BACKENDS", "headless", 1);
                ::setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
                ::setenv("WLR_RENDERER", "pixman", 1);
                ::unsetenv("SWAYSOCK");
            },
            "sway");
        const std::size_t space = line.find(' ');
        if (line.empty()) {
            return;
        }
        if (space == std::string::npos) {
            fail("sway did not start; its log: " + logText());
            return;
        }
        setDisplay(line.substr(0, space));
        m_ipc = line.substr(space + 1);
    }

    /// Its IPC socket, for SWAYSOCK (swaymsg).
    const std::string &ipc() const { return m_ipc; }

private:
    std::string m_ipc;
};

/// Why this program's Wayland tests cannot run; empty once the compositor and the application are up.
inline std::string &waylandFailure()
{
    static std::string reason = "the Wayland test environment was not set up";
    return reason;
}

/// The test program's Wayland set-up: a headless sway, WAYLAND_DISPLAY and SWAYSOCK naming it, Qt on wayland for
/// the programs the tests start, and the test program's own (windowless) application. Torn down after the last test.
class WaylandEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (::geteuid() == 0) {
            waylandFailure() = "sway refuses to run as root: call runAsUnprivilegedUser at the top of main";
            return;
        }
        m_server = std::make_unique<SwaySession>();
        if (!m_server->running()) {
            waylandFailure() = "no Wayland compositor could be started: " + m_server->failure();
            return;
        }
        ::setenv("WAYLAND_DISPLAY", m_server->display().c_str(), 1);
        ::setenv("SWAYSOCK", m_server->ipc().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "wayland", 1);
        ::unsetenv("DISPLAY");
        m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
        s_session = m_server.get();
        waylandFailure().clear();
    }

    void TearDown() override
    {
        m_app.reset();
        s_session = nullptr;
        m_server.reset();
        waylandFailure() = "the Wayland test environment was torn down";
    }

    /// The running compositor; none when it did not start.
    static SwaySession *session() { return s_session; }

private:
    int m_argc = 1;
    char m_name[15] = "wayland-tests";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<SwaySession> m_server;
    std::unique_ptr<QCoreApplication> m_app;
    static inline SwaySession *s_session = nullptr;
};

} // namespace testsupport

/// Fails the current test, saying why, when this program has no compositor.
#define REQUIRE_WAYLAND()                                                                                              \
    if (!testsupport::waylandFailure().empty()) {                                                                      \
        FAIL() << testsupport::waylandFailure();                                                                       \
    }
