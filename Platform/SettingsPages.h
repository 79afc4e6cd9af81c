// The pages of the desktop's settings program the kit sends the user to, per kind of desktop.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Pages of the desktop's settings program that the kit sends the user to.
namespace platform::SettingsPages
{

/// A settings page by what it is for.
enum class Page {
    privacy,
    accessibility,
    screenCapture,
    microphone,
    camera,
    inputMonitoring,
    fullDiskAccess,
    notifications,
    loginItems,
};

/// The kind of desktop, which decides the settings program.
enum class Desktop {
    gnome,
    kde,
    other,
};

/// The page named by a "x-apple.systempreferences:" address; none for any other address.
std::optional<Page> fromAddress(std::string_view address);

/// The desktop named by an XDG_CURRENT_DESKTOP value ("ubuntu:GNOME" is GNOME).
Desktop desktopFrom(std::string_view currentDesktop);

/// The command that shows a page on a desktop, given which programs are installed; none when that desktop's
/// settings program is missing or has no such page.
std::optional<std::vector<std::string>>
command(Page page, Desktop desktop, const std::function<bool(std::string_view)> &installed);

/// The folder of the user's entries that start at login: $XDG_CONFIG_HOME/autostart.
std::filesystem::path autostartFolder();

/// Shows a page in the running desktop's settings program; false when there is none to show. Programs that start
/// at login without such a program: their folder (made when missing) in the file manager.
bool open(Page page);

/// Shows the page of a "x-apple.systempreferences:" address; false when the address names none or it cannot be shown.
bool openAddress(std::string_view address);

} // namespace platform::SettingsPages
