// Which desktop application a process belongs to, from what the kernel says about it.
#include "Platform/ProcessIdentity.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <gio/gio.h>
#include <linux/nsfs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GantrixKit/FileIO.h"
#include "Platform/AppRegistry.h"
#include "Platform/AppScope.h"
#include "Platform/DesktopIds.h"
#include "Platform/ExecLine.h"

namespace fs = std::filesystem;

namespace platform
{

namespace
{

constexpr int maxWalk = 32;

// Libraries loaded into a program before its own, whatever they are
constexpr std::array<std::string_view, 2> preloadVariables{"LD_PRELOAD", "LD_AUDIT"};
// Folders the loader, the C library or GIO load code from before or beside the system's own: the library search
// path and the origin its paths are taken from, character-set converter modules, GIO's extension modules
constexpr std::array<std::string_view, 5> searchPathVariables{"LD_LIBRARY_PATH",
    "LD_ORIGIN_PATH",
    "GCONV_PATH",
    "GIO_EXTRA_MODULES",
    "GIO_MODULE_DIR"};

// True for a folder no user could have put a file in: an absolute path whose every folder from the root (as far as
// it exists) is owned by root and writable by no one else. Browsers' own start scripts put their install folder in
// the library search path (/opt/google/chrome); a folder of the user's is another matter.
bool isSystemFolder(std::string_view folder)
{
    // an empty entry is the working folder; "$ORIGIN" and the like are expanded by the loader
    if (!folder.starts_with('/') || folder.find('$') != std::string_view::npos) {
        return false;
    }
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::path(std::string(folder)), ec);
    if (ec) {
        return false;
    }
    fs::path step;
    for (const fs::path &part : resolved) {
        step /= part;
        struct stat info {
        };
        if (::stat(step.c_str(), &info) != 0) {
            // below folders only root may change, only root could make the rest
            return errno == ENOENT;
        }
        if (info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            return false;
        }
    }
    return true;
}

// True when every folder of a search path is a system folder (both ":" and ";" separate them for the loader).
bool onlySystemFolders(std::string_view list)
{
    while (true) {
        const auto end = list.find_first_of(":;");
        if (!isSystemFolder(list.substr(0, end))) {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        list.remove_prefix(end + 1);
    }
}

std::string resolvedPath(const fs::path &path)
{
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    return ec ? std::string() : resolved.string();
}

std::string findInPath(const std::string &program)
{
    if (program.find('/') != std::string::npos) {
        return resolvedPath(program);
    }
    const char *pathVar = std::getenv("PATH");
    std::string_view dirs = pathVar ? pathVar : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty()) {
            std::error_code ec;
            const fs::path candidate = fs::path(dir) / program;
            if (fs::is_regular_file(candidate, ec)) {
                return resolvedPath(candidate);
            }
        }
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    return {};
}

// The program an Exec line starts, past an "env VAR=value" prefix.
std::optional<std::string> programOf(const std::string &exec)
{
    const auto argv = ExecLine::program(exec);
    if (!argv) {
        return std::nullopt;
    }
    auto it = argv->begin();
    if (fs::path(*it).filename() == "env") {
        ++it;
        while (it != argv->end() && (it->find('=') != std::string::npos || it->starts_with('-'))) {
            ++it;
        }
    }
    if (it == argv->end()) {
        return std::nullopt;
    }
    return *it;
}

std::optional<int> pidFromName(std::string_view name)
{
    int pid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc() || end != name.data() + name.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

} // namespace

std::optional<std::string> readProcessFile(const fs::path &file)
{
    std::error_code error;
    std::string text = gantrix::readFile(file, error);
    return error ? std::nullopt : std::optional<std::string>(std::move(text));
}

bool isLauncherProgram(std::string_view fileName)
{
    static constexpr std::array<std::string_view, 27> launchers{"sh",
        "bash",
        "dash",
        "zsh",
        "fish",
        "ksh",
        "mksh",
        "tcsh",
        "csh",
        "busybox",
        "env",
        "nohup",
        "setsid",
        "xdg-open",
        "gio",
        "gio-launch-desktop",
        "gvfs-open",
        "kde-open",
        "kde-open5",
        "kde-open6",
        "kioclient",
        "kioclient5",
        "kioclient6",
        "kfmclient",
        "exo-open",
        "flatpak-spawn",
        "xdg-desktop-portal"};
    return std::find(launchers.begin(), launchers.end(), fileName) != launchers.end();
}

ProcessIdentity::ProcessIdentity(const AppRegistry &registry,
    std::string ownAppId,
    std::string procRoot,
    std::vector<std::string> ownExes)
    : m_registry(registry)
    , m_ownAppId(std::move(ownAppId))
    , m_procRoot(std::move(procRoot))
    , m_ownExes(std::move(ownExes))
{
    if (m_ownExes.empty() && m_procRoot == "/proc") {
        m_ownExes.push_back(resolvedPath("/proc/self/exe"));
    }
    std::erase(m_ownExes, std::string());
    findExtensions();
}

const std::vector<std::pair<std::string_view, std::string_view>> &ProcessIdentity::extensionPrograms()
{
    static const std::vector<std::pair<std::string_view, std::string_view>> programs{
        {"brantle-share", "share"},
        {"brantle-native-host", "safari"},
        {"brantle-widget", "widget"},
    };
    return programs;
}

void ProcessIdentity::findExtensions()
{
    if (m_ownExes.empty() || m_ownAppId.empty()) {
        return;
    }
    // only files found from this program's own location count, never a path a caller names
    static constexpr std::array<std::string_view, 3> buildFolders{"BrantleShare", "BrantleNativeHost", "BrantleWidget"};
    const fs::path dir = fs::path(m_ownExes.front()).parent_path();
    for (std::size_t i = 0; i < extensionPrograms().size(); ++i) {
        const auto &[name, suffix] = extensionPrograms()[i];
        const std::array<fs::path, 3> candidates{dir / name,
            dir / ".." / "bin" / name,
            dir / ".." / buildFolders.at(i) / name};
        for (const fs::path &candidate : candidates) {
            struct stat info {
            };
            if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
                continue;
            }
            m_extensions.push_back(Extension{static_cast<unsigned long>(info.st_dev),
                static_cast<unsigned long>(info.st_ino),
                resolvedPath(candidate),
                m_ownAppId + "." + std::string(suffix)});
        }
    }
}

std::optional<std::string> ProcessIdentity::ownExtension(int pid) const
{
    if (m_extensions.empty()) {
        return std::nullopt;
    }
    // the very file the process runs (its device and inode), started from where it was installed: a hard link
    // elsewhere is the same file, but its folder (where libraries and plug-ins are looked for) is not ours
    struct stat info {
    };
    const fs::path dir = fs::path(m_procRoot) / std::to_string(pid);
    const fs::path exe = dir / "exe";
    if (::stat(exe.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // the path is resolved only for the rare process that runs one of our files
    std::optional<std::string> path;
    for (const Extension &extension : m_extensions) {
        if (extension.device != static_cast<unsigned long>(info.st_dev)
            || extension.inode != static_cast<unsigned long>(info.st_ino)) {
            continue;
        }
        if (!path) {
            path = resolvedPath(exe);
        }
        if (extension.path == *path) {
            // code loaded into it before its own is not ours, whatever file it runs
            return preloadsLibraries(dir) ? std::nullopt : std::optional<std::string>(extension.appId);
        }
    }
    return std::nullopt;
}

bool ProcessIdentity::preloadsLibraries(const fs::path &processDir)
{
    const auto environment = readProcessFile(processDir / "environ");
    // an environment that cannot be read cannot be vouched for
    if (!environment) {
        return true;
    }
    std::string_view rest = *environment;
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        const std::string_view entry = rest.substr(0, end);
        const auto equals = entry.find('=');
        const std::string_view name = entry.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : entry.substr(equals + 1);
        // an empty value loads nothing
        if (!value.empty()
            && (std::find(preloadVariables.begin(), preloadVariables.end(), name) != preloadVariables.end()
                || (std::find(searchPathVariables.begin(), searchPathVariables.end(), name) != searchPathVariables.end()
                    && !onlySystemFolders(value)))) {
            return true;
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return false;
}

bool ProcessIdentity::sandboxIsTrusted(const fs::path &processDir) const
{
    // a process that could have made its own user namespace could have laid out its own root too: only a sandbox
    // in our user namespace, or in one above it, was made by someone this process cannot impersonate
    struct stat theirs {
    };
    struct stat ours {
    };
    if (::stat((processDir / "ns" / "user").c_str(), &theirs) != 0
        || ::stat((fs::path(m_procRoot) / "self" / "ns" / "user").c_str(), &ours) != 0) {
        return false;
    }
    if (theirs.st_dev == ours.st_dev && theirs.st_ino == ours.st_ino) {
        return true;
    }
    int fd = ::open((fs::path(m_procRoot) / "self" / "ns" / "user").c_str(), O_RDONLY | O_CLOEXEC);
    for (int depth = 0; fd >= 0 && depth < maxWalk; ++depth) {
        const int parent = ::ioctl(fd, NS_GET_PARENT);
        ::close(fd);
        fd = parent;
        struct stat above {
        };
        if (fd >= 0 && ::fstat(fd, &above) == 0 && above.st_dev == theirs.st_dev && above.st_ino == theirs.st_ino) {
            ::close(fd);
            return true;
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return false;
}

std::uint64_t appListVersion()
{
    static std::atomic<std::uint64_t> version{0};
    // held for the process: the monitor tells every change from here on
    [[maybe_unused]] static const gulong handler = g_signal_connect(g_app_info_monitor_get(),
        "changed",
        G_CALLBACK(+[](GAppInfoMonitor *, gpointer counter) {
            ++*static_cast<std::atomic<std::uint64_t> *>(counter);
        }),
        &version);
    return version.load();
}

const ProcessIdentity::ProgramMap &ProcessIdentity::programs() const
{
    // listing every desktop entry and finding its program costs far more than the walk: once per change of the list
    const std::uint64_t version = appListVersion();
    if (m_programs && m_programsVersion == version) {
        return *m_programs;
    }
    ProgramMap map;
    for (const auto &app : m_registry.allApps()) {
        const auto program = programOf(app.exec);
        // an entry that runs a shell or an opener says nothing about the program behind it
        if (!program || isLauncherProgram(fs::path(*program).filename().string())) {
            continue;
        }
        const std::string resolved = findInPath(*program);
        if (!resolved.empty()) {
            map.emplace(resolved, app.id);
        }
    }
    m_programs = std::move(map);
    m_programsVersion = version;
    return *m_programs;
}

std::optional<std::string> ProcessIdentity::exeOf(int pid) const
{
    std::error_code ec;
    const fs::path link = fs::read_symlink(fs::path(m_procRoot) / std::to_string(pid) / "exe", ec);
    if (ec) {
        return std::nullopt;
    }
    std::string exe = link.string();
    // a program replaced on disk while running
    constexpr std::string_view deleted = " (deleted)";
    if (exe.ends_with(deleted)) {
        exe.resize(exe.size() - deleted.size());
    }
    return exe;
}

std::optional<int> ProcessIdentity::parentOf(int pid) const
{
    const auto stat = readProcessFile(fs::path(m_procRoot) / std::to_string(pid) / "stat");
    return stat ? AppScope::parentFromStat(*stat) : std::nullopt;
}

bool ProcessIdentity::isOwn(std::string_view appId) const
{
    constexpr std::string_view debug = ".debug";
    auto base = [&](std::string_view id) {
        return id.ends_with(debug) ? id.substr(0, id.size() - debug.size()) : id;
    };
    return !m_ownAppId.empty() && base(appId) == base(m_ownAppId);
}

std::optional<std::string>
ProcessIdentity::identify(int pid, const std::string &exe, const ProgramMap &programs, bool caller) const
{
    if (auto extension = ownExtension(pid)) {
        // an extension speaks only for itself: what it starts (a shell, a forwarder) is not the extension
        return caller ? extension : std::nullopt;
    }
    auto id = identifyOther(pid, exe, programs);
    // an identifier of this application's extensions is believed only from their own program files above
    if (id && !m_ownAppId.empty() && id->starts_with(m_ownAppId + ".") && !isOwn(*id)) {
        return std::nullopt;
    }
    return id;
}

std::optional<std::string>
ProcessIdentity::identifyOther(int pid, const std::string &exe, const ProgramMap &programs) const
{
    const fs::path dir = fs::path(m_procRoot) / std::to_string(pid);
    if (const auto info = sandboxIsTrusted(dir) ? readProcessFile(dir / "root" / ".flatpak-info") : std::nullopt) {
        if (auto id = AppScope::fromFlatpakInfo(*info)) {
            return DesktopIds::appId(*id);
        }
    }
    if (const auto found = programs.find(exe); found != programs.end()) {
        return found->second;
    }
    if (const auto resolved = resolvedPath(exe); !resolved.empty()) {
        if (const auto found = programs.find(resolved); found != programs.end()) {
            return found->second;
        }
    }
    if (const auto cgroup = readProcessFile(dir / "cgroup")) {
        if (auto id = AppScope::fromCgroup(*cgroup)) {
            return DesktopIds::appId(*id);
        }
    }
    return std::nullopt;
}

std::optional<std::string> ProcessIdentity::senderApp(int pid) const
{
    const ProgramMap &map = programs();
    for (int step = 0; step < maxWalk && pid > 1; ++step) {
        const auto exe = exeOf(pid);
        if (!exe) {
            return std::nullopt;
        }
        const bool launcher = isLauncherProgram(fs::path(*exe).filename().string())
            || std::find(m_ownExes.begin(), m_ownExes.end(), *exe) != m_ownExes.end();
        std::optional<std::string> app = launcher ? std::nullopt : identify(pid, *exe, map, step == 0);
        if (!launcher && !(app && isOwn(*app))) {
            return app;
        }
        const auto parent = parentOf(pid);
        if (!parent || *parent == pid) {
            return std::nullopt;
        }
        pid = *parent;
    }
    return std::nullopt;
}

std::optional<std::string> ProcessIdentity::appOf(int pid) const
{
    const auto exe = exeOf(pid);
    return exe ? identify(pid, *exe, programs(), true) : std::nullopt;
}

std::vector<int> ProcessIdentity::processIds() const
{
    std::vector<int> pids;
    std::error_code ec;
    // processes come and go while the folder is read: an error ends the walk instead of throwing
    for (fs::directory_iterator it(m_procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        if (const auto pid = pidFromName(it->path().filename().string())) {
            pids.push_back(*pid);
        }
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::vector<int> ProcessIdentity::pidsOf(std::string_view appId) const
{
    const ProgramMap &map = programs();
    std::vector<int> pids = processIds();
    std::erase_if(pids, [&](int pid) {
        const auto exe = exeOf(pid);
        return !exe || identify(pid, *exe, map, true) != appId;
    });
    return pids;
}

bool ProcessIdentity::isRunning(std::string_view appId) const
{
    return !pidsOf(appId).empty();
}

} // namespace platform
