#pragma once

// A session bus of the test program's own. ctest runs test programs side by side on one session bus, where a
// well-known name one of them takes (a fake desktop portal) is taken from under the others; a program that starts
// this before its first bus call sees only its own names.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "testsupport/ServerProcess.h"

namespace testsupport
{

/// A dbus-daemon with the session configuration, started at construction; while it runs, DBUS_SESSION_BUS_ADDRESS
/// of this process and its children names it. Stopped when destroyed. Where it cannot start, the variable stays as
/// it was and `failure` says why.
class PrivateSessionBus final
{
public:
    PrivateSessionBus()
    {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            m_failure = std::string("no pipe: ") + std::strerror(errno);
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            // the daemon must not outlive a test program that crashes or is killed
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            keepAs(ready[1], 3);
            // its complaints (a file limit it may not raise) are no test's business
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const char *argv[] = {"dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=3", nullptr};
            execvp(argv[0], const_cast<char **>(argv));
            _exit(127);
        }
        close(ready[1]);
        if (m_pid < 0) {
            m_failure = std::string("cannot fork: ") + std::strerror(errno);
            m_pid = 0;
            close(ready[0]);
            return;
        }
        const std::string address = readServerLine(ready[0]);
        close(ready[0]);
        if (address.empty()) {
            m_failure = "dbus-daemon gave no address";
            stop();
            return;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }

    ~PrivateSessionBus() { stop(); }
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    /// Why the bus did not start; empty when it runs.
    const std::string &failure() const { return m_failure; }

private:
    void stop() { stopServer(m_pid); }

    pid_t m_pid = 0;
    std::string m_failure;
};

} // namespace testsupport
