// Tests of startChild: what the started program gets, what is reported when it cannot start, and its reaping.
#include "Platform/ChildStart.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/ProcessEnvironment.h"
#include "TempDesktop.h"

namespace fs = std::filesystem;
using namespace platform;

namespace
{

// A script that writes down its process number, desktop-entry variables, folder, input, output and open descriptors.
fs::path writeReporter(const fs::path &folder, bool withInterpreterLine)
{
    // Each case writes the script again in the same folder, so the case with the interpreter line
    // and the case without it never run each other's file.
    const fs::path script = folder / "report";
    const fs::path out = folder / "report.txt";
    // Output and error are read before the block because, inside it, descriptor 1 points at the
    // temporary report. The block writes a .tmp file and renames it, so a test waiting for
    // report.txt always reads the whole report.
    std::ofstream(script) << (withInterpreterLine ? "#!/bin/sh\n" : "")
                          << "output=$(readlink /proc/$$/fd/1) errors=$(readlink /proc/$$/fd/2)\n"
                          << "{\n"
                          << "echo \"output=$output\"\n"
                          << "echo \"errors=$errors\"\n"
                          << "echo \"pid=$$\"\n"
                          << "echo \"file=$GIO_LAUNCHED_DESKTOP_FILE\"\n"
                          << "echo \"filepid=$GIO_LAUNCHED_DESKTOP_FILE_PID\"\n"
                          << "echo \"dir=$(pwd)\"\n"
                          << "echo \"input=$(readlink /proc/$$/fd/0)\"\n"
                          << "echo \"fds=$(ls /proc/$$/fd | sort -n | tr '\\n' ' ')\"\n"
                          << "echo \"args=$*\"\n"
                          << "} > '" << out.string() << ".tmp' && mv '" << out.string() << ".tmp' '" << out.string()
                          << "'\n";
    // Setting owner_all replaces the permissions outright, leaving read, write and execute for the
    // owner only, which is enough to run the file directly.
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

std::string field(const std::string &report, const std::string &name)
{
    // The first match anywhere wins. "pid=" also sits inside "filepid=" and is found correctly
    // only because the pid line is written first.
    const auto at = report.find(name + "=");
    if (at == std::string::npos) {
        return {};
    }
    const auto from = at + name.size() + 1;
    // When no newline follows the value, find returns npos and substr takes the rest of the text.
    return report.substr(from, report.find('\n', from) - from);
}

} // namespace

TEST(ChildStart, TheProgramGetsItsOwnNumberAFolderAndNothingOfOurs)
{
    const fs::path folder = TempDesktop::folderForThisTest();
    const fs::path workDir = folder / "work";
    fs::create_directories(workDir);
    // a descriptor left open to children by mistake must still not reach the program
    const int leaked = ::open("/dev/null", O_RDONLY);
    // Descriptors 0 to 2 are already open, so a new one is at least 3. The listing check below
    // relies on this to find it between spaces.
    ASSERT_GE(leaked, 3);

    struct Case {
        std::string name;
        bool interpreterLine; ///< without one the shell runs the file, as a desktop launch would
    };
    for (const Case &c : {Case{"script", true}, Case{"plain file", false}}) {
        SCOPED_TRACE(c.name);
        // The cases share the folder, so the old report is removed first and the wait below ends
        // only on this start's report.
        fs::remove(folder / "report.txt");
        ChildSpec spec;
        spec.argv = {writeReporter(folder, c.interpreterLine).string(), "https://example.com/?a=1&b=2"};
        spec.environment = ProcessEnvironment::forChild();
        spec.workingDir = workDir.string();
        spec.desktopFile = "/usr/share/applications/example.desktop";
        pid_t pid = 0;
        // A start that worked returns no error and stores the child's number in pid. The report
        // must show that number both as $$ and as the launched-file pid.
        ASSERT_EQ(startChild(spec, &pid), std::nullopt);
        ASSERT_TRUE(TempDesktop::waitUntil([&] {
            return fs::exists(folder / "report.txt");
        }));
        const std::string report = TempDesktop::readText(folder / "report.txt");
        EXPECT_EQ(field(report, "pid"), std::to_string(pid));
        EXPECT_EQ(field(report, "filepid"), std::to_string(pid));
        EXPECT_EQ(field(report, "file"), spec.desktopFile);
        EXPECT_EQ(field(report, "dir"), workDir.string());
        EXPECT_EQ(field(report, "input"), "/dev/null");
        // its output goes where the desktop sends a launched program's (the journal, else nowhere), never into ours
        for (const char *stream : {"output", "errors"}) {
            const std::string target = field(report, stream);
            EXPECT_TRUE(target == "/dev/null" || target.starts_with("socket:")) << stream << ": " << target;
        }
        // the shell's own descriptor for the listing is the only one past the standard three
        EXPECT_EQ(field(report, "fds").find(" " + std::to_string(leaked) + " "), std::string::npos) << report;
        EXPECT_EQ(field(report, "args"), "https://example.com/?a=1&b=2");

        // ended programs are reaped by the main loop, so none is left a zombie
        ASSERT_TRUE(TempDesktop::waitUntil([&] {
            // Signal 0 still reaches a zombie, so ESRCH shows the child was waited for, not just
            // that it ended.
            return ::kill(pid, 0) != 0 && errno == ESRCH;
        }));
    }
    ::close(leaked);
}

TEST(ChildStart, SaysWhyAProgramDidNotStart)
{
    const fs::path folder = TempDesktop::folderForThisTest();
    const fs::path plain = folder / "not-executable";
    std::ofstream(plain) << "#!/bin/sh\n";
    // The file has an interpreter line but only read and write permission, so the missing execute
    // right is the only thing that stops it.
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        std::string name;
        std::vector<std::string> argv;
        std::string workingDir;
        gantrix::ErrorKind expected;
    };
    // Something absent (no program, an unknown name, a missing file or working folder) reports
    // missing. Something that exists but cannot be run (a folder, a file without execute
    // permission) reports platform.
    const std::vector<Case> cases{
        {"no program", {}, "", gantrix::ErrorKind::missing},
        {"not in the search path", {"no-such-program-here"}, "", gantrix::ErrorKind::missing},
        {"no such file", {(folder / "gone").string()}, "", gantrix::ErrorKind::missing},
        {"a folder", {folder.string()}, "", gantrix::ErrorKind::platform},
        {"no working folder", {"/bin/true"}, (folder / "gone").string(), gantrix::ErrorKind::missing},
        {"not executable", {plain.string()}, "", gantrix::ErrorKind::platform},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChildSpec spec;
        spec.argv = c.argv;
        spec.workingDir = c.workingDir;
        const auto error = startChild(spec);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.expected) << error->message();
        // Every failure also carries a message that can be shown.
        EXPECT_FALSE(error->message().empty());
    }
}

namespace
{

// The hexadecimal signal set a /proc/PID/status line names ("SigIgn:\t0000000000001000"); none when missing.
std::optional<unsigned long long> signalSet(pid_t pid, const std::string &name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(name + ":")) {
            // stoull in base 16 skips the tab after the colon. The first line with the matching
            // name is used.
            return std::stoull(line.substr(name.size() + 1), nullptr, 16);
        }
    }
    // A missing status file, as for a process already gone, yields no lines and therefore nullopt.
    return std::nullopt;
}

} // namespace

TEST(ChildStart, TheProgramStartsWithEverySignalAtItsDefaultAndNoneBlocked)
{
    struct Case {
        const char *how;
        int signal;
        void (*handler)(int);
        bool blocked;
    };
    // exec resets caught handlers to their default but keeps ignored signals and the blocked mask.
    // The ignored and blocked cases therefore show that startChild clears these itself.
    const Case cases[] = {
        {"ignored", SIGPIPE, SIG_IGN, false},
        {"ignored and blocked", SIGUSR1, SIG_IGN, true},
        {"caught", SIGUSR2, [](int) {}, false},
        {"blocked", SIGWINCH, SIG_DFL, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        struct sigaction before {
        };
        // Zero-initialised, so sa_mask is empty and no flags are set; only the handler changes.
        struct sigaction action {
        };
        action.sa_handler = c.handler;
        // before keeps the old action so it can be restored right after the start.
        ASSERT_EQ(::sigaction(c.signal, &action, &before), 0);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, c.signal);
        sigset_t mask;
        ::pthread_sigmask(c.blocked ? SIG_BLOCK : SIG_UNBLOCK, &only, &mask);

        pid_t pid = 0;
        ChildSpec spec;
        spec.argv = {"sleep", "60"};
        spec.environment = ProcessEnvironment::forChild();
        // reap=false leaves the child for this test's own waitpid, which runs after its status has
        // been read.
        spec.reap = false;
        const auto error = startChild(spec, &pid);

        ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
        ::sigaction(c.signal, &before, nullptr);
        ASSERT_FALSE(error) << error->message();
        // the program runs already: the start returns once it has replaced the child
        const auto ignored = signalSet(pid, "SigIgn");
        const auto blocked = signalSet(pid, "SigBlk");
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // An optional equals 0 only when the line was found, so a missing SigIgn line also fails.
        EXPECT_EQ(ignored, 0ULL);
        EXPECT_EQ(blocked, 0ULL);
    }
}
