// What the application benchmarks share: starting programs and a throw-away desktop of their own (a temporary
// home and XDG tree, a private session bus, the test bus name) that nothing of the user's is touched by.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BrantleCore/BrantleSettings.h"
#include "BuildPaths.h"
#include "GantrixKit/Json.h"

extern char **environ;

namespace bench
{

[[noreturn]] inline void fail(const std::string &why)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
    std::exit(1);
}

/// CLOCK_MONOTONIC in nanoseconds: the clock the bench's fast browser writes its start with.
inline long long monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

/// The median of the values; 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

/// The value at percent `p` of the values (the nearest rank); 0 for none.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

/// The count the environment variable `variable` gives, or `otherwise` when it gives none (a shorter run).
inline int countFrom(const char *variable, int otherwise)
{
    const char *value = std::getenv(variable);
    const int count = value != nullptr ? std::atoi(value) : 0;
    return count > 0 ? count : otherwise;
}

inline void writeText(const std::filesystem::path &file, const std::string &text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

/// Writes `settings` where the application of the home `root` reads them.
inline void writeSettings(const std::filesystem::path &root, const brantle::BrantleSettings &settings)
{
    writeText(root / "XDG_CONFIG_HOME" / "com.gantrix.Brantle" / "settings.json",
        gantrix::Json::writeStoreJson(settings.toJson()));
}

/// A figure of a process's /proc status in KiB ("VmRSS", "RssAnon", "RssFile"); -1 when missing.
inline long statusKiB(pid_t pid, std::string_view field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
        }
    }
    return -1;
}

/// When the fast browser wrote `link` to `log` (its CLOCK_MONOTONIC nanoseconds), waiting at most `patience` and
/// reading the file again whenever `inotify` (watching it) tells of a change; none when it did not come.
template<class Duration>
std::optional<long long>
browserStarted(int inotify, const std::filesystem::path &log, const std::string &link, Duration patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const std::string tail = " " + link;
    pollfd wait{inotify, POLLIN, 0};
    while (std::chrono::steady_clock::now() < deadline) {
        char events[4096];
        while (::read(inotify, events, sizeof events) > 0) { }
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            if (line.ends_with(tail)) {
                return std::stoll(line.substr(0, line.find(' ')));
            }
        }
        ::poll(&wait, 1, 1000);
    }
    return std::nullopt;
}

/// The forwarder `brantle`: it hands its links to the running application, or becomes the application when none runs.
inline const std::filesystem::path forwarder = std::filesystem::path(BRANTLE_BUILD_DIR) / "Brantle" / "brantle";

/// The bench's fast browser (bench/fake_browser.cpp): started with a file and links, it appends
/// "<CLOCK_MONOTONIC ns> <link>" to the file for each link and ends.
inline const std::filesystem::path fastBrowser =
    std::filesystem::path(BRANTLE_BUILD_DIR) / "bench" / "load_fake_browser";

/// Writes into `applications` the desktop entry `<id>.desktop` named `name`: the fast browser, a web browser with an
/// icon as a real one is, opening web links and pages and writing them to `log`. The folder's desktop database is
/// left to the caller.
inline void writeFastBrowser(const std::filesystem::path &applications,
    const std::string &id,
    const std::string &name,
    const std::filesystem::path &log)
{
    writeText(applications / (id + ".desktop"),
        "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + fastBrowser.string() + " " + log.string()
            + " %U\nIcon=web-browser\nCategories=Network;WebBrowser;\n"
            + "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n");
}

/// Starts a program with this process's environment; its output is thrown away (or read through `out`), its errors
/// go to `errFile`.
inline pid_t start(const std::vector<std::string> &arguments, int *out = nullptr, const char *errFile = "/dev/null")
{
    std::vector<char *> argv;
    for (const std::string &a : arguments) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (out != nullptr) {
        if (::pipe(pipeFds) != 0) {
            fail("no pipe");
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile, O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (out != nullptr) {
        ::close(pipeFds[1]);
        *out = pipeFds[0];
    }
    if (error != 0) {
        fail("cannot start " + arguments.front());
    }
    return pid;
}

/// Waits for a program to end; its exit status, -1 when it did not exit.
inline int finish(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Makes `root`/share the only system data folder (XDG_DATA_DIRS), with the machine's icons and MIME data and no
/// applications but the bench's own; fonts come from the system's font configuration as ever.
inline void shareMachineData(const std::filesystem::path &root)
{
    const std::filesystem::path share = root / "share";
    std::filesystem::create_directories(share / "applications");
    for (const char *name : {"icons", "mime", "pixmaps"}) {
        std::error_code ignored;
        std::filesystem::create_directory_symlink(std::filesystem::path("/usr/share") / name, share / name, ignored);
    }
    ::setenv("XDG_DATA_DIRS", share.c_str(), 1);
}

/// A temporary home with its XDG folders and a private session bus, made this process's environment (with the
/// test desktop's switches and `busName` as the instance's bus name); removed at its end.
class PrivateSession
{
public:
    PrivateSession(const std::string &prefix, const char *busName)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            fail("no temporary folder");
        }
        m_root = pattern;
        for (const char *name :
            {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            std::filesystem::create_directories(m_root / name);
            ::setenv(name, (m_root / name).c_str(), 1);
        }
        std::filesystem::permissions(m_root / "XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
        ::setenv("GANTRIX_TEST_DESKTOP", "1", 1);
        ::setenv("GANTRIX_TEST_BUS_NAME", busName, 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("XDG_ACTIVATION_TOKEN");
        ::unsetenv("DESKTOP_STARTUP_ID");
        int out = -1;
        m_bus = start({"dbus-daemon", "--session", "--nofork", "--print-address"}, &out);
        char c = 0;
        while (::read(out, &c, 1) == 1 && c != '\n') {
            m_address.push_back(c);
        }
        ::close(out);
        if (m_address.empty()) {
            fail("the private bus did not start");
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    }

    ~PrivateSession()
    {
        ::kill(m_bus, SIGTERM);
        finish(m_bus);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    PrivateSession(const PrivateSession &) = delete;
    PrivateSession &operator=(const PrivateSession &) = delete;

    /// The temporary folder holding the home and the XDG folders.
    const std::filesystem::path &root() const { return m_root; }
    /// The private bus's address.
    const std::string &address() const { return m_address; }
    /// Where an instance the forwarder starts detached writes its output.
    std::filesystem::path backgroundLog() const
    {
        return m_root / "XDG_STATE_HOME" / "com.gantrix.Brantle" / "brantle.log";
    }

private:
    std::filesystem::path m_root;
    std::string m_address;
    pid_t m_bus = 0;
};

} // namespace bench
