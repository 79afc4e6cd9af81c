// What the helper servers of the tests (an X server, a compositor, a bus daemon) share: they tell on a pipe when
// they are ready, and end with the test program, however it ends.
#pragma once

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/TestProgram.h"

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
        forgetServer(pid);
        pid = 0;
    }
}

/// In a server's child: `ready` becomes descriptor 3, where the server says it is ready, and its own output is
/// silenced (a file limit it may not raise is no test's business).
inline void silenceWithReadyPipe(int ready)
{
    keepAs(ready, 3);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
}

/// Starts the server `argv` (looked up on PATH) in a child that ends with the test program; `prepare` runs in the
/// child just before the server (its descriptors and variables). The server's pid; 0 when it could not run, with
/// `failure` saying why and naming the Debian `package` to install.
inline pid_t
startServer(const char *const argv[], const std::function<void()> &prepare, const char *package, std::string &failure)
{
    int spawnError[2];
    if (pipe2(spawnError, O_CLOEXEC) != 0) {
        failure = std::string("no pipe: ") + std::strerror(errno);
        return 0;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // the server must not outlive a test program that is killed (one that ends otherwise stops it itself); the
        // signal comes when the thread that forked ends, and the test programs start their servers from the main
        // thread, which lasts as long as the program
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(127);
        }
        prepare();
        execvp(argv[0], const_cast<char **>(argv));
        const int error = errno;
        [[maybe_unused]] const ssize_t told = write(spawnError[1], &error, sizeof error);
        _exit(127);
    }
    close(spawnError[1]);
    int error = pid < 0 ? errno : 0;
    const bool execFailed = pid > 0 && read(spawnError[0], &error, sizeof error) == sizeof error;
    close(spawnError[0]);
    if (pid <= 0 || execFailed) {
        failure =
            std::string("cannot run ") + argv[0] + " (install the " + package + " package): " + std::strerror(error);
        pid_t started = pid;
        stopServer(started);
        return 0;
    }
    keepServer(pid);
    return pid;
}

/// Starts a quiet server (`argv`, as `startServer` takes it) that writes one line to descriptor 3 once it is ready
/// (its address, its display number) and returns that line; empty, with `pid` 0 and `failure` saying why, when it
/// could not start or said nothing.
inline std::string startQuietServer(const char *const argv[], const char *package, pid_t &pid, std::string &failure)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        failure = std::string("no pipe: ") + std::strerror(errno);
        return {};
    }
    pid = startServer(
        argv,
        [&ready] {
            silenceWithReadyPipe(ready[1]);
        },
        package,
        failure);
    close(ready[1]);
    std::string line = pid == 0 ? std::string() : readServerLine(ready[0]);
    close(ready[0]);
    if (pid != 0 && line.empty()) {
        failure = std::string(argv[0]) + " did not start (it said nothing when ready)";
        stopServer(pid);
    }
    return line;
}

} // namespace testsupport
