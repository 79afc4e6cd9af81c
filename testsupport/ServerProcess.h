#pragma once

// What the helper servers of the tests (an X server, a bus daemon) share: they tell on a pipe when they are ready,
// and end with the test program.

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

/// In a child about to run a server: `fd` becomes `target`, kept open across exec (dup2 alone would leave it to
/// close on exec where the two are the same, as when standard input was closed).
inline void keepAs(int fd, int target)
{
    if (fd == target) {
        fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) & ~FD_CLOEXEC);
    } else {
        dup2(fd, target);
    }
}

/// The first line a server writes to `fd`, without its end; empty when it ended or said nothing for a generous
/// while (a loaded machine can be slow to start one).
inline std::string readServerLine(int fd)
{
    std::string line;
    pollfd wait{fd, POLLIN, 0};
    for (;;) {
        const int polled = poll(&wait, 1, 60000);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return {};
        }
        char c = 0;
        if (read(fd, &c, 1) != 1) {
            return {};
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
}

/// Ends the server `pid` (when above 0), waits for it and sets `pid` to 0.
inline void stopServer(pid_t &pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        pid = 0;
    }
}

} // namespace testsupport
