// SessionWindows: which programs own a window, matched to the applications of the desktop entries.
#include "Platform/SessionWindows.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "Platform/AppRegistry.h"

namespace platform
{

namespace
{

// application names are compared without case: X11's class capitalises what the instance and the entry do not
std::string lowered(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return lower;
}

// The StartupWMClass of a desktop file; empty when it has none.
std::string startupClass(const std::string &path)
{
    GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(path.c_str());
    if (info == nullptr) {
        return {};
    }
    const char *found = g_desktop_app_info_get_startup_wm_class(info);
    std::string name = found != nullptr ? found : "";
    g_object_unref(info);
    return name;
}

} // namespace

void WindowOwners::addAppName(std::string_view name)
{
    if (!name.empty()) {
        appNames.insert(lowered(name));
    }
}

namespace SessionWindows
{

std::optional<WindowOwners> read()
{
    if (const char *wayland = std::getenv("WAYLAND_DISPLAY"); wayland != nullptr && *wayland != '\0') {
        return readWayland();
    }
    if (const char *x11 = std::getenv("DISPLAY"); x11 != nullptr && *x11 != '\0') {
        return readX11();
    }
    return std::nullopt;
}

bool hasWindow(const AppRegistry &registry,
    std::string_view appId,
    const std::vector<int> &pids,
    const WindowOwners &owners)
{
    if (std::any_of(pids.begin(), pids.end(), [&owners](int pid) {
            return owners.pids.contains(pid);
        })) {
        return true;
    }
    // a program in a sandbox names its process by another number: its windows carry the application's name
    const auto app = registry.appById(appId);
    if (!app) {
        return false;
    }
    std::string desktopName = app->desktopId;
    if (desktopName.ends_with(".desktop")) {
        desktopName.resize(desktopName.size() - 8);
    }
    if (owners.appNames.contains(lowered(desktopName))) {
        return true;
    }
    const std::string wmClass = app->path.empty() ? std::string() : startupClass(app->path);
    return !wmClass.empty() && owners.appNames.contains(lowered(wmClass));
}

} // namespace SessionWindows

} // namespace platform
