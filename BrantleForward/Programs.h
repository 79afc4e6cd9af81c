// The application's two program files, the forwarder and the application, found beside each other.
#pragma once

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

/// The variable the forwarder sets, to its own process ID, for the application it becomes after the running
/// instance it asked for was not there: that start claims the instance itself rather than asking the bus again. The
/// application removes it at once, so no program it starts sees it.
inline constexpr const char *noInstance = "BRANTLE_NO_INSTANCE";

/// The program `name` in the folder of the program file `exe` (a full path).
inline std::string beside(std::string_view exe, std::string_view name)
{
    const auto slash = exe.rfind('/');
    return std::string(slash == std::string_view::npos ? std::string_view() : exe.substr(0, slash + 1))
        + std::string(name);
}

} // namespace brantle::programs
