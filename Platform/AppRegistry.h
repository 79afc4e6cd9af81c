// AppRegistry: the desktop's registry of installed applications and default handlers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GantrixKit/Expected.h"
#include "Platform/DesktopApp.h"

namespace platform
{

/// The desktop's registry of installed applications and default handlers (the workspace of another system).
class AppRegistry
{
public:
    virtual ~AppRegistry() = default;

    /// Applications that open links of a URL scheme, the default handler first, then the others in the system's order.
    virtual std::vector<DesktopApp> appsForScheme(std::string_view scheme) const = 0;
    /// The default handler of a URL scheme, or none.
    virtual std::optional<DesktopApp> defaultForScheme(std::string_view scheme) const = 0;
    /// Applications that open the file at a path (by its content type), the default handler first.
    virtual std::vector<DesktopApp> appsForFile(const std::string &path) const = 0;
    /// The default handler of the file at a path, or none.
    virtual std::optional<DesktopApp> defaultForFile(const std::string &path) const = 0;
    /// The installed application with an application identifier (through the alias table), or none.
    virtual std::optional<DesktopApp> appById(std::string_view appId) const = 0;
    /// The application whose desktop file is at a path, or none.
    virtual std::optional<DesktopApp> appAtPath(const std::string &desktopFile) const = 0;
    /// Every installed application the desktop shows or hides, in the system's order.
    virtual std::vector<DesktopApp> allApps() const = 0;
    /// Makes the application of a desktop file the default handler of a URL scheme; the platform error when it
    /// did not, or did not take.
    virtual gantrix::Expected<void> setDefaultForScheme(const std::string &desktopFile, std::string_view scheme) = 0;
    /// Takes the application of a desktop file out of the user's own default and added handlers of a URL scheme, so
    /// the desktop's own choice applies where it was the default; other applications' entries stay. The platform
    /// error when the user's list cannot be read or written.
    virtual gantrix::Expected<void> forgetForScheme(const std::string &desktopFile, std::string_view scheme) = 0;
};

/// The registry of the running desktop (GIO), made on first use and shared for the process.
AppRegistry &liveAppRegistry();

} // namespace platform
