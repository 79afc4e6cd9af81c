// SessionWindows: which programs own a top-level window in this desktop session, where the session can tell.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{

class AppRegistry;

/// The owners of the session's top-level windows.
struct WindowOwners {
    /// The processes that own a window (X11's _NET_WM_PID).
    std::set<int> pids;
    /// The application names windows carry, lower-cased: X11's WM_CLASS instance and class, Wayland's app_id.
    std::set<std::string> appNames;

    /// Adds a window's application name (lower-cased); an empty one says nothing.
    void addAppName(std::string_view name);

    bool operator==(const WindowOwners &) const = default;
};

/// Reading the session's windows as the window manager or compositor lists them.
namespace SessionWindows
{

/// The owners of this session's windows: from the Wayland compositor's foreign-toplevel list in a Wayland session
/// (WAYLAND_DISPLAY), else from the X window manager's client list (DISPLAY); none where neither gives a list.
std::optional<WindowOwners> read();
/// The owners of the windows of the X display `display` (none: DISPLAY) from the window manager's _NET_CLIENT_LIST;
/// none without a display or a window manager that keeps the list.
std::optional<WindowOwners> readX11(const char *display = nullptr);
/// The owners of the windows of the Wayland display `display` (none: WAYLAND_DISPLAY) from the compositor's
/// wlr-foreign-toplevel-management list; none without a compositor offering it.
std::optional<WindowOwners> readWayland(const char *display = nullptr);

/// True when the application owns one of the windows: one of its processes `pids` does, or a window's application
/// name is its desktop-file ID (without ".desktop") or its entry's StartupWMClass, in any case.
bool hasWindow(const AppRegistry &registry,
    std::string_view appId,
    const std::vector<int> &pids,
    const WindowOwners &owners);

} // namespace SessionWindows

} // namespace platform
