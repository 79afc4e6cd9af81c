// Which desktop application a process belongs to, from what the kernel says about it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform
{

class AppRegistry;

/// Tells which desktop application a process belongs to, from what the kernel says about it: the Flatpak sandbox,
/// the program file matched to a desktop entry, the systemd application unit. Never from what the process says
/// about itself (its name or arguments). Process IDs given here must come from the kernel (a D-Bus peer's PID).
/// A sandbox's claim (/.flatpak-info in the process's root) counts only when the process is in this process's user
/// namespace or one above it, never in one it could have made itself (as `unshare -Ur` does).
/// The program files of the desktop entries are read once and again only after the application list changed, so a
/// long-lived identity costs no application listing per call. Not thread-safe: one thread asks it.
class ProcessIdentity
{
public:
    /// Reads processes under `procRoot`; `ownAppId` and `ownExes` (this application's program files, resolved, the
    /// application itself first: this program when none are given) name this application, whose processes count as
    /// launchers. The extension programs installed beside the application are its own: a process running one of
    /// those files is "<ownAppId>.share", ".safari" or ".widget", and no other process is ever given an identifier
    /// below "<ownAppId>.". Such a process must run the very file (device and inode) from the path it was found
    /// at, its first environment must name no code to load (preloads, audit libraries; library search paths,
    /// converter or GIO module folders other than system folders only root can write), and it must be the process
    /// that called: a process it started is not the extension.
    ProcessIdentity(const AppRegistry &registry,
        std::string ownAppId,
        std::string procRoot = "/proc",
        std::vector<std::string> ownExes = {});

    /// The application that sent something through process `pid`: the process and its parents are walked past
    /// launchers (shells, xdg-open, gio, kde-open, this program...) to the first other process, which decides; none
    /// when it belongs to no known application or cannot be read.
    std::optional<std::string> senderApp(int pid) const;
    /// The application of one process, without walking; none when unknown.
    std::optional<std::string> appOf(int pid) const;
    /// The IDs of running processes that belong to an application, in ascending order.
    std::vector<int> pidsOf(std::string_view appId) const;
    /// True when a process of the application runs.
    bool isRunning(std::string_view appId) const;
    /// The IDs of the processes under the process folder now, in ascending order.
    std::vector<int> processIds() const;

    /// The identifier this identity gives this application.
    const std::string &ownAppId() const { return m_ownAppId; }
    /// The process folder read (/proc).
    const std::string &procRoot() const { return m_procRoot; }

    /// The extension programs' file names with the identifier suffix each stands for ("brantle-share", "share"...).
    static const std::vector<std::pair<std::string_view, std::string_view>> &extensionPrograms();

private:
    using ProgramMap = std::map<std::string, std::string>; // resolved program file to application ID

    const ProgramMap &programs() const;
    /// `caller`: the process is the one that called, not one of its parents; an extension is known only as a caller.
    std::optional<std::string> identify(int pid, const std::string &exe, const ProgramMap &programs, bool caller) const;
    std::optional<std::string> identifyOther(int pid, const std::string &exe, const ProgramMap &programs) const;
    std::optional<std::string> exeOf(int pid) const;
    std::optional<int> parentOf(int pid) const;
    bool isOwn(std::string_view appId) const;
    std::optional<std::string> ownExtension(int pid) const;
    void findExtensions();

    /// True when the process's first environment names code to load instead of or before its program's own
    /// (LD_PRELOAD, LD_AUDIT; LD_LIBRARY_PATH and other search paths naming a folder a user could write), or cannot
    /// be read.
    static bool preloadsLibraries(const std::filesystem::path &processDir);
    /// True when the process's sandbox was not made in a user namespace the process could have made itself.
    bool sandboxIsTrusted(const std::filesystem::path &processDir) const;

    struct Extension {
        unsigned long device = 0;
        unsigned long inode = 0;
        std::string path; ///< resolved
        std::string appId;
    };

    const AppRegistry &m_registry;
    std::string m_ownAppId;
    std::string m_procRoot;
    std::vector<std::string> m_ownExes;
    std::vector<Extension> m_extensions;
    mutable std::optional<ProgramMap> m_programs;
    mutable std::uint64_t m_programsVersion = 0;
};

/// How often the desktop's application list changed (GIO's application monitor, on the main context of the first
/// caller) since the first call; starts at 0.
std::uint64_t appListVersion();

/// True for programs that only pass a link on (shells, openers, wrappers): their parent is the real sender.
bool isLauncherProgram(std::string_view fileName);

/// The whole text of a file the kernel gives about a process (/proc/PID/stat, cgroup, environ...); none when it
/// cannot be read, as when the process is gone.
std::optional<std::string> readProcessFile(const std::filesystem::path &file);

} // namespace platform
