// ChildStart: a program started from a child that shares this process's memory until it runs the program.
#include "Platform/ChildStart.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <glib.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/LaunchedOutput.h"

namespace platform
{

namespace
{

constexpr std::string_view pidVariable = "GIO_LAUNCHED_DESKTOP_FILE_PID=";
constexpr std::size_t pidDigits = 20;

// Everything the child reads is made before it starts: between the start and the exec it shares this process's
// memory while this thread waits, so it may only make system calls.
struct ChildPlan {
    const char *program = nullptr;
    char *const *argv = nullptr;
    char *const *shellArgv = nullptr; ///< for a program file without "#!", as the shell would run it
    char *const *envp = nullptr;
    const char *workingDir = nullptr;
    char *pidValue = nullptr; ///< room for the child's own process number, in the environment
    int input = -1; ///< becomes descriptor 0 when set
    int output = -1; ///< becomes descriptors 1 and 2 when set
    int lastDescriptor = 0; ///< the highest descriptor to close where close_range is missing
    sigset_t mask{}; ///< the starting thread's mask, restored once the child has run the program
    int failure = 0; ///< errno of the step that failed; 0 when the program runs
};

// The kernel's form of a signal's disposition (rt_sigaction), which differs from the C library's.
struct KernelSigaction {
    void (*handler)(int) = SIG_DFL;
    unsigned long flags = 0;
    void (*restorer)() = nullptr;
    std::uint64_t mask = 0;
};

void writeNumber(char *into, pid_t number)
{
    char reversed[pidDigits];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0 && count < static_cast<int>(pidDigits));
    while (count > 0) {
        *into++ = reversed[--count];
    }
    *into = '\0';
}

// A program starts as from a fresh session, with nothing of ours (or of whoever started us) caught or ignored: a
// browser that inherits SIGPIPE ignored behaves differently. The kernel's own call: the C library refuses to touch
// the two signals it keeps for itself, which a parent may still have left ignored.
void resetDispositions() noexcept
{
    for (int signal = 1; signal < NSIG; ++signal) {
        KernelSigaction action;
        if (::syscall(SYS_rt_sigaction, signal, nullptr, &action, sizeof action.mask) == 0
            && action.handler != SIG_DFL) {
            const KernelSigaction reset;
            ::syscall(SYS_rt_sigaction, signal, &reset, nullptr, sizeof reset.mask);
        }
    }
}

int runChild(void *data)
{
    auto *plan = static_cast<ChildPlan *>(data);
    // handlers live in the shared memory and must not run here; the mask is cleared only before the exec
    resetDispositions();
    if ((plan->input >= 0 && ::dup2(plan->input, 0) < 0)
        || (plan->output >= 0 && (::dup2(plan->output, 1) < 0 || ::dup2(plan->output, 2) < 0))) {
        plan->failure = errno;
        ::_exit(127);
    }
    if (::close_range(3, ~0U, 0) != 0) {
        for (int fd = 3; fd <= plan->lastDescriptor; ++fd) {
            ::close(fd);
        }
    }
    if (plan->workingDir && ::chdir(plan->workingDir) != 0) {
        plan->failure = errno;
        ::_exit(127);
    }
    if (plan->pidValue) {
        writeNumber(plan->pidValue, ::getpid());
    }
    // and with no signal blocked, whatever the starting thread blocks
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan->program, plan->argv, plan->envp);
    if (errno == ENOEXEC) {
        ::execve(plan->shellArgv[0], plan->shellArgv, plan->envp);
    }
    plan->failure = errno;
    ::_exit(127);
}

// A NULL-terminated char* array over strings that outlive it.
std::vector<char *> cArray(std::vector<std::string> &strings)
{
    std::vector<char *> out;
    out.reserve(strings.size() + 1);
    for (std::string &s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

gantrix::Error failedStart(const std::string &program, int error)
{
    const auto kind = error == ENOENT ? gantrix::ErrorKind::missing : gantrix::ErrorKind::platform;
    return gantrix::Error{kind, "could not start " + program + ": " + std::strerror(error)};
}

int nullDevice(int flags)
{
    return ::open("/dev/null", flags | O_CLOEXEC);
}

} // namespace

void resetSignalsForProgram() noexcept
{
    resetDispositions();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

std::optional<gantrix::Error> startChild(ChildSpec spec, pid_t *started)
{
    if (spec.argv.empty() || spec.argv.front().empty()) {
        return gantrix::Error{gantrix::ErrorKind::missing, "no program to start"};
    }
    const std::string &name = spec.argv.front();
    const std::unique_ptr<char, decltype(&g_free)> found(
        name.find('/') == std::string::npos ? g_find_program_in_path(name.c_str()) : g_strdup(name.c_str()),
        &g_free);
    if (!found) {
        return gantrix::Error{gantrix::ErrorKind::missing, "no program named " + name + " in the search path"};
    }

    std::vector<std::string> shellArgv{"/bin/sh", found.get()};
    shellArgv.insert(shellArgv.end(), spec.argv.begin() + 1, spec.argv.end());
    std::vector<std::string> &environment = spec.environment;
    if (!spec.desktopFile.empty()) {
        environment.push_back("GIO_LAUNCHED_DESKTOP_FILE=" + spec.desktopFile);
        environment.push_back(std::string(pidVariable) + std::string(pidDigits, ' '));
    }
    std::vector<char *> cArgv = cArray(spec.argv);
    std::vector<char *> cShellArgv = cArray(shellArgv);
    std::vector<char *> cEnv = cArray(environment);

    ChildPlan plan;
    plan.program = found.get();
    plan.argv = cArgv.data();
    plan.shellArgv = cShellArgv.data();
    plan.envp = cEnv.data();
    plan.workingDir = spec.workingDir.empty() ? nullptr : spec.workingDir.c_str();
    if (!spec.desktopFile.empty()) {
        plan.pidValue = environment.back().data() + pidVariable.size();
    }
    const int input = spec.inheritInput ? -1 : nullDevice(O_RDONLY);
    const int output =
        spec.quietOutput ? nullDevice(O_WRONLY) : launchedOutput(launchedIdentifier(spec.desktopFile, name));
    plan.input = input;
    plan.output = output;
    rlimit files{};
    plan.lastDescriptor = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
        ? static_cast<int>(std::min<rlim_t>(files.rlim_cur, 65536))
        : 65536;

    // the child runs on a stack of its own until the exec; this thread waits for it meanwhile
    constexpr std::size_t stackBytes = 64 * 1024;
    auto stack = std::make_unique_for_overwrite<char[]>(stackBytes);
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &plan.mask);
    const pid_t pid = ::clone(runChild, stack.get() + stackBytes, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &plan.mask, nullptr);
    for (const int fd : {input, output}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }

    if (pid < 0) {
        return failedStart(name, cloneError);
    }
    if (plan.failure != 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        return failedStart(name, plan.failure);
    }
    if (started) {
        *started = pid;
    }
    if (spec.reap) {
        g_child_watch_add(
            pid,
            [](GPid child, gint, gpointer) {
                g_spawn_close_pid(child);
            },
            nullptr);
    }
    return std::nullopt;
}

} // namespace platform
