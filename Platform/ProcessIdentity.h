#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{

class AppRegistry;

/// Tells which desktop application a process belongs to, from what the kernel says about it: the Flatpak sandbox,
/// the program file matched to a desktop entry, the systemd application unit. Never from what the process says
/// about itself (its name or arguments). Process IDs given here must come from the kernel (a D-Bus peer's PID).
class ProcessIdentity
{
public:
    /// Reads processes under `procRoot`; `ownAppId` and `ownExes` (this application's program files, resolved: this
    /// program when none are given) name this application, whose processes count as launchers.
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

private:
    using ProgramMap = std::map<std::string, std::string>; // resolved program file to application ID

    ProgramMap programs() const;
    std::optional<std::string> identify(int pid, const std::string &exe, const ProgramMap &programs) const;
    std::optional<std::string> exeOf(int pid) const;
    std::optional<int> parentOf(int pid) const;
    bool isOwn(std::string_view appId) const;

    const AppRegistry &m_registry;
    std::string m_ownAppId;
    std::string m_procRoot;
    std::vector<std::string> m_ownExes;
};

/// True for programs that only pass a link on (shells, openers, wrappers): their parent is the real sender.
bool isLauncherProgram(std::string_view fileName);

} // namespace platform
