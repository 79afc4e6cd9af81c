// The application's two program files, the forwarder and the application, found beside each other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The application's two program files. They lie in one folder, in the build tree as where they are installed, and
/// each finds the other there: never through PATH or a shell.
namespace brantle::programs
{

/// What the desktop entry starts for every link and what users type: hands links to the running instance.
inline constexpr std::string_view forwarder = "brantle";
/// The application itself, which the forwarder becomes when it has something else to do.
inline constexpr std::string_view application = "brantle-app";

/// The variable the forwarder sets, to the application's process ID, for the application it starts after the running
/// instance it asked for was not there: that start claims the instance itself rather than asking the bus again. The
/// application removes it at once, so no program it starts sees it.
inline constexpr const char *noInstance = "BRANTLE_NO_INSTANCE";

/// The variable a program that starts the application for an action, a share or links sets (to "1"): that start
/// shows nothing of its own (no settings window), as the session's start at login does. The application removes it
/// at once, so no program it starts sees it.
inline constexpr const char *quietStart = "BRANTLE_QUIET_START";

/// The variable the forwarder sets for the application it starts detached: "<process ID>:<descriptor>", the
/// application's own process ID and the pipe on which it answers once, whether it took the links (a first byte "0",
/// else "1") followed by what it has to say to the caller. The application removes it at once.
inline constexpr const char *startReport = "BRANTLE_START_REPORT";

/// The file an instance started in the background writes its output to: "brantle.log" in the folder named after the
/// application `appId` under `stateHome` (XDG_STATE_HOME) when that is absolute, else under `home`/.local/state;
/// none without either.
inline std::optional<std::string> backgroundLog(const char *stateHome, const char *home, std::string_view appId)
{
    std::string folder;
    if (stateHome != nullptr && stateHome[0] == '/') {
        folder = stateHome;
    } else if (home != nullptr && home[0] == '/') {
        folder = std::string(home) + "/.local/state";
    } else {
        return std::nullopt;
    }
    return folder + "/" + std::string(appId) + "/brantle.log";
}

/// The program `name` in the folder of the program file `exe` (a full path).
inline std::string beside(std::string_view exe, std::string_view name)
{
    const auto slash = exe.rfind('/');
    return std::string(slash == std::string_view::npos ? std::string_view() : exe.substr(0, slash + 1))
        + std::string(name);
}

} // namespace brantle::programs
