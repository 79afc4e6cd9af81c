// How a test program begins and ends: its temporary folder, its servers, and the signals that end it early.
#include "testsupport/TestProgram.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "testsupport/TemporaryHome.h"
#include "testsupport/TimeLimit.h"

namespace testsupport
{

namespace
{

// Kept in fixed storage and atomics, as a signal handler reads them. A child forked by a test (a death test's) holds
// a copy of both: the owner's process number keeps it from stopping its parent's servers or removing its folder.
std::array<std::atomic<pid_t>, 64> servers{};
std::atomic<pid_t> serversOwner{0};
char folder[PATH_MAX] = {};
std::atomic<pid_t> folderOwner{0};

// the signals that end a program early: a timeout or the user (term, int, hup, quit), a failed check or a fault
constexpr std::array endingSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Waits for the server `pid` to end; one that ignores the request for ten seconds is killed.
void reap(pid_t pid)
{
    const timespec tick{0, 10'000'000};
    for (int waited = 0; waited < 1000; ++waited) {
        const pid_t ended = waitpid(pid, nullptr, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR)) {
            return;
        }
        nanosleep(&tick, nullptr);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
}

// Removes the program's folder from a signal handler: nothing there may allocate, so rm does it.
void removeFolderNow()
{
    if (folderOwner.load() != getpid() || folder[0] == '\0') {
        return;
    }
    char rm[] = "rm";
    char force[] = "-rf";
    char end[] = "--";
    char *const argv[] = {rm, force, end, folder, nullptr};
    char *const environment[] = {nullptr};
    const pid_t child = vfork();
    if (child == 0) {
        execve("/bin/rm", argv, environment);
        _exit(127);
    }
    if (child > 0) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
    }
}

// The ctest run this program belongs to, "r<pid>.<start time>" of its nearest ctest ancestor: the check after a run's
// tests ends and removes only what carries its own run's name, never what another run in the same build has going.
// Empty when no ctest started the program.
std::string runName()
{
    pid_t pid = getppid();
    while (pid > 1) {
        std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        std::getline(file, stat);
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 > stat.size()) {
            return {};
        }
        // after the name: state, parent, ... and the start time as the twentieth field
        std::istringstream rest(stat.substr(close + 2));
        const std::vector<std::string> fields{std::istream_iterator<std::string>(rest), {}};
        if (fields.size() < 20) {
            return {};
        }
        if (stat.substr(open + 1, close - open - 1) == "ctest") {
            return "r" + std::to_string(pid) + "." + fields[19];
        }
        pid = static_cast<pid_t>(std::strtol(fields[1].c_str(), nullptr, 10));
    }
    return {};
}

// Removes the program's folder once the program has ended however it ended, SIGKILL included (ctest's timeout kills
// so, and no handler runs then): a child forked now waits for the end of a pipe whose writing end only the program
// holds, which the kernel closes when the program goes. Nothing of the program's is left open in it, so its output
// ends with the program; it ignores the signals a terminal sends the whole group, so that it outlives them.
void guardFolder()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    const pid_t guard = fork();
    if (guard != 0) {
        close(ends[0]);
        if (guard < 0) {
            close(ends[1]);
        }
        // the writing end stays open for the program's life, closed in what it starts
        return;
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        ::signal(signal, SIG_IGN);
    }
    const int nothing = open("/dev/null", O_RDWR);
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        dup2(nothing, stream);
    }
    constexpr int reading = 3;
    dup2(ends[0], reading);
    close_range(reading + 1, ~0U, 0);
    char byte = 0;
    while (read(reading, &byte, 1) < 0 && errno == EINTR) { }
    if (access(folder, F_OK) == 0) {
        // a test may have taken its own rights away from a folder in it
        char sh[] = "sh";
        char command[] = "-c";
        char script[] = "chmod -R u+rwx \"$1\"; rm -rf -- \"$1\"";
        char name[] = "guard";
        char *const argv[] = {sh, command, script, name, folder, nullptr};
        char *const environment[] = {nullptr};
        execve("/bin/sh", argv, environment);
    }
    _exit(0);
}

void onEndingSignal(int signal)
{
    // GLib raises SIGTERM when the bus stopped here goes away under it: the first signal decides how the program ends
    struct sigaction ignore {
    };
    ignore.sa_handler = SIG_IGN;
    for (const int other : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        if (other != signal) {
            sigaction(other, &ignore, nullptr);
        }
    }
    stopServers();
    removeFolderNow();
    // the handler was reset on entry: raised again, the signal ends the program as it would have
    raise(signal);
}

} // namespace

void beginTestProgram(const char *folderPrefix)
{
    const std::string run = runName();
    std::string pattern = std::string(folderPrefix) + (run.empty() ? "" : run + "-") + "XXXXXX";
    if (pattern.size() < sizeof folder && mkdtemp(pattern.data()) != nullptr) {
        std::memcpy(folder, pattern.c_str(), pattern.size() + 1);
        folderOwner = getpid();
        setenv("TMPDIR", folder, 1);
        guardFolder();
    }
    struct sigaction action {
    };
    action.sa_handler = onEndingSignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (const int signal : endingSignals) {
        sigaction(signal, &action, nullptr);
    }
    limitTestTime();
}

void releaseBeforeExec()
{
    stopServers();
    removeLivingHomes();
    if (folderOwner.load() == getpid() && folder[0] != '\0') {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        folder[0] = '\0';
    }
}

void endTestProgram(int result)
{
    // a bus stopped under Qt's or GLib's connection must not end the program with SIGPIPE or a raised SIGTERM now
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    releaseBeforeExec();
    std::fflush(nullptr);
    std::_Exit(result);
}

void keepServer(pid_t pid)
{
    if (serversOwner.load() != getpid()) {
        // a forked child starts a list of its own: its parent's servers are not its to stop
        for (std::atomic<pid_t> &slot : servers) {
            slot = 0;
        }
        serversOwner = getpid();
    }
    for (std::atomic<pid_t> &slot : servers) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pid)) {
            return;
        }
    }
    // with every place taken, the server still ends by its parent-death signal when the program does
}

void forgetServer(pid_t pid)
{
    for (std::atomic<pid_t> &slot : servers) {
        pid_t expected = pid;
        slot.compare_exchange_strong(expected, 0);
    }
}

void stopServers()
{
    if (serversOwner.load() != getpid()) {
        return;
    }
    for (std::atomic<pid_t> &slot : servers) {
        if (const pid_t pid = slot.load(); pid > 0) {
            kill(pid, SIGTERM);
        }
    }
    for (std::atomic<pid_t> &slot : servers) {
        if (const pid_t pid = slot.exchange(0); pid > 0) {
            reap(pid);
        }
    }
}

} // namespace testsupport
