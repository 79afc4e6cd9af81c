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

/// The desktop services the model and its hand-offs read and drive, handed over once, by reference, when the model
/// is built: the live ones in a normal start, fakes in tests. Each must outlive every holder of this record.
struct DesktopServices {
    /// Installed applications and default handlers (the workspace).
    platform::AppRegistry &registry;
    /// Starts applications and rule scripts.
    platform::Launcher &launcher;
    /// Reading and pressing another application's menus.
    platform::Accessibility &accessibility;
    /// Scripts that drive another application.
    platform::AppleScript &appleScript;
    /// Application identifiers of the running processes, in process order (repeats possible).
    std::function<std::vector<std::string>()> runningApps;

    /// The desktop's own services for the program `selfID`; running applications are read from /proc.
    static DesktopServices live(const std::string &selfID);
};

} // namespace brantle
