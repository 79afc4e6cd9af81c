#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform
{
class Accessibility;
class AppleScript;
class AppRegistry;
class Launcher;
} // namespace platform

namespace brantle
{

/// The desktop services the model and its hand-offs read and drive; a null member means the live one.
struct DesktopServices {
    /// Installed applications and default handlers (the workspace).
    platform::AppRegistry *registry = nullptr;
    /// Starts applications and rule scripts.
    platform::Launcher *launcher = nullptr;
    /// Reading and pressing another application's menus.
    platform::Accessibility *accessibility = nullptr;
    /// Scripts that drive another application.
    platform::AppleScript *appleScript = nullptr;
    /// Application identifiers of the running processes, in process order (repeats possible); live: read from
    /// /proc.
    std::function<std::vector<std::string>()> runningApps;
};

} // namespace brantle
