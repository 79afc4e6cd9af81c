// ColdStart: the application started detached for links, and its one answer to the forwarder that waits for it.
#include "BrantleForward/ColdStart.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BrantleForward/Programs.h"
#include "GantrixKit/LogFile.h"
#include "GantrixKit/Printable.h"

namespace brantle::ColdStart
{

namespace
{

using Clock = std::chrono::steady_clock;

// the most of the application's answer that is read: a few lines, each naming a link it dropped
constexpr std::size_t maxAnswer = 64 * 1024;

// Before it takes the links, the application asks whether the forwarder still waits, and the forwarder says yes
// only before its deadline: links are never taken after their command said they were not.
constexpr char stillThere = '?';
constexpr char yes = '!';
// once it said yes, how much longer than its deadline the forwarder waits for the answer that follows
constexpr std::chrono::seconds answerGrace{5};

sigset_t quitSignals()
{
    sigset_t quit;
    sigemptyset(&quit);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&quit, number);
    }
    return quit;
}

// The descriptor moved to 3 or above (where the standard three cannot land on it), closed for programs started.
int above(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO) {
        return fd;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

// The line that says the application could not be started, and why (`error`, an errno).
std::string cannotStart(const std::string &application, int error)
{
    return "brantle: cannot start " + gantrix::Text::printable(application) + ": " + std::strerror(error) + "\n";
}

// In the child: the application, in a session of its own, with nothing of its caller's but the environment. The quit
// signals stay held, as they were from this program's first instruction: the application takes them over.
[[noreturn]] void runDetached(const std::string &application, char **argv, int report, int log, bool asked)
{
    ::setsid();
    const int nothing = above(::open("/dev/null", O_RDWR | O_CLOEXEC));
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(log >= 0 ? log : nothing, STDOUT_FILENO);
    ::dup2(log >= 0 ? log : nothing, STDERR_FILENO);
    // the answer's descriptor at 3, and nothing else the caller left open: a caller reading a pipe this process
    // inherited would otherwise wait for as long as the application runs
    constexpr int kept = STDERR_FILENO + 1;
    if (report != kept) {
        ::dup2(report, kept);
    }
    ::fcntl(kept, F_SETFD, 0);
    ::close_range(kept + 1, ~0U, 0);
    const std::string self = std::to_string(::getpid());
    ::setenv(programs::startReport, (self + ":" + std::to_string(kept)).c_str(), 1);
    ::setenv(programs::quietStart, "1", 1);
    if (asked) {
        ::setenv(programs::noInstance, self.c_str(), 1);
    }
    ::execv(application.c_str(), argv);
    answer(kept, false, cannotStart(application, errno));
    ::_exit(1);
}

void say(const std::string &text)
{
    std::fputs(text.c_str(), stderr);
}

// Where the application's output is, named on one line of the caller's terminal.
std::string outputIn(const std::string &log)
{
    return log.empty() ? std::string() : " (its output is in " + gantrix::Text::printable(log) + ")";
}

std::string couldNotStart(const std::string &log)
{
    return "brantle: Brantle could not start" + outputIn(log) + "\n";
}

} // namespace

int openLog(const std::string &file)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
    return gantrix::LogFile::open(file);
}

int startDetached(const std::string &application,
    char **argv,
    const std::string &log,
    bool asked,
    std::chrono::milliseconds deadline)
{
    auto until = Clock::now() + deadline;
    // a socket, not a pipe: an answer to a forwarder that is gone fails without a signal
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        say(cannotStart(application, errno));
        return 1;
    }
    const int heard = above(ends[0]);
    const int report = above(ends[1]);
    const int output = log.empty() ? -1 : above(openLog(log));
    // named to the caller only when it is written: a refused path holds none of the application's output
    const std::string written = output >= 0 ? log : std::string();
    std::string program = application;
    argv[0] = program.data();
    const pid_t child = ::fork();
    if (child == 0) {
        runDetached(application, argv, report, output, asked);
    }
    const int forked = errno;
    ::close(report);
    if (output >= 0) {
        ::close(output);
    }
    if (child < 0) {
        ::close(heard);
        say(cannotStart(application, forked));
        return 1;
    }
    // the quit signals held since the first instruction are read here and passed on: the application holds the
    // links now, and a quit hands them on as it does for its own
    const sigset_t quit = quitSignals();
    const int signals = ::signalfd(-1, &quit, SFD_CLOEXEC | SFD_NONBLOCK);
    const auto passOn = [signals, child] {
        signalfd_siginfo received{};
        while (signals >= 0 && ::read(signals, &received, sizeof received) == static_cast<ssize_t>(sizeof received)) {
            ::kill(child, static_cast<int>(received.ssi_signo));
        }
    };
    std::string answered;
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) {
            break;
        }
        pollfd waits[2] = {{heard, POLLIN, 0}, {signals, POLLIN, 0}};
        const int ready = ::poll(waits, signals >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (signals >= 0 && (waits[1].revents & POLLIN) != 0) {
            passOn();
        }
        if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char chunk[4096];
            const ssize_t got = ::read(heard, chunk, sizeof chunk);
            std::string_view came(chunk, got > 0 ? static_cast<std::size_t>(got) : 0);
            if (answered.empty() && came.starts_with(stillThere)) {
                // still before the deadline: the links are the application's now, and so is the time it needs
                (void)::send(heard, &yes, 1, MSG_NOSIGNAL);
                until = Clock::now() + deadline + answerGrace;
                came.remove_prefix(1);
            }
            if (!came.empty() && answered.size() < maxAnswer) {
                answered.append(came);
            }
            ended = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
        }
    }
    ::close(heard);
    // a quit that came as the answer did is the application's too: this program ends without reading it
    passOn();
    if (signals >= 0) {
        ::close(signals);
    }
    if (!ended) {
        say("brantle: Brantle did not take the links in time" + outputIn(written) + "\n");
        return 1;
    }
    if (!answered.empty()) {
        // the application's lines, each as a terminal may show it whatever wrote them
        say(gantrix::Text::printable(std::string_view(answered).substr(1), true));
        return answered.front() == '0' ? 0 : 1;
    }
    // it ended without a word: either it handed the links to an instance that came meanwhile, or it failed
    int status = 0;
    pid_t waited = 0;
    while ((waited = ::waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return 0;
    }
    say(couldNotStart(written));
    return 1;
}

std::optional<int> takeReport()
{
    std::optional<int> fd;
    if (const char *value = std::getenv(programs::startReport)) {
        const std::string_view text(value);
        const auto colon = text.find(':');
        const std::string self = std::to_string(::getpid());
        if (colon != std::string_view::npos && text.substr(0, colon) == self) {
            const std::string_view number = text.substr(colon + 1);
            int parsed = 0;
            bool digits = !number.empty() && number.size() < 8;
            for (const char c : number) {
                digits = digits && c >= '0' && c <= '9';
                parsed = parsed * 10 + (c - '0');
            }
            struct stat status {
            };
            if (digits && ::fstat(parsed, &status) == 0 && S_ISSOCK(status.st_mode)) {
                ::fcntl(parsed, F_SETFD, FD_CLOEXEC);
                fd = parsed;
            }
        }
    }
    ::unsetenv(programs::startReport);
    return fd;
}

bool stillWaited(int report, std::chrono::milliseconds patience)
{
    bool said = false;
    if (::send(report, &stillThere, 1, MSG_NOSIGNAL) == 1) {
        const auto until = Clock::now() + patience;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
            pollfd wait{report, POLLIN, 0};
            const int ready = left > 0 ? ::poll(&wait, 1, static_cast<int>(left)) : 0;
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            char heard = 0;
            said = ready > 0 && ::recv(report, &heard, 1, 0) == 1 && heard == yes;
            break;
        }
    }
    if (!said) {
        // a forwarder that was only slow hears it, and tells its caller the truth
        answer(report, false, "brantle: the links were not taken: this command did not answer Brantle in time\n");
    }
    return said;
}

void answer(int report, bool taken, std::string_view said)
{
    std::string message(1, taken ? '0' : '1');
    message.append(said);
    std::string_view left = message;
    while (!left.empty()) {
        const ssize_t sent = ::send(report, left.data(), left.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            break;
        }
        left.remove_prefix(static_cast<std::size_t>(sent));
    }
    ::close(report);
}

} // namespace brantle::ColdStart
