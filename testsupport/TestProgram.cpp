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

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "testsupport/TemporaryHome.h"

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
    }
    struct sigaction action {
    };
    action.sa_handler = onEndingSignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (const int signal : endingSignals) {
        sigaction(signal, &action, nullptr);
    }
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
