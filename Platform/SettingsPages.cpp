// The pages of the desktop's settings program the kit sends the user to, per kind of desktop.
#include "Platform/SettingsPages.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include <gio/gio.h>

#include "GantrixKit/StoreFolders.h"
#include "Platform/GioLaunch.h"
#include "Platform/Launcher.h"

namespace platform::SettingsPages
{

namespace
{

constexpr std::string_view scheme = "x-apple.systempreferences:";

struct PanelName {
    Page page;
    std::string_view gnome; // gnome-control-center panel, empty when it has none
    std::string_view kde; // systemsettings module, empty when it has none
};

// Linux has no switch that grants another program control of the desktop, screen capture, input monitoring or
// every file, so those pages lead nowhere rather than to an unrelated page.
constexpr std::array panels{
    PanelName{Page::microphone, "microphone", ""},
    PanelName{Page::camera, "camera", ""},
    PanelName{Page::notifications, "notifications", "kcm_notifications"},
    PanelName{Page::loginItems, "", "kcm_autostart"},
};

bool hasProgram(std::string_view program)
{
    char *found = g_find_program_in_path(std::string(program).c_str());
    const bool ok = found != nullptr;
    g_free(found);
    return ok;
}

} // namespace

std::optional<Page> fromAddress(std::string_view address)
{
    if (!address.starts_with(scheme)) {
        return std::nullopt;
    }
    const std::string_view rest = address.substr(scheme.size());
    if (rest.starts_with("com.apple.Notifications-Settings.extension")) {
        return Page::notifications;
    }
    if (rest.starts_with("com.apple.LoginItems-Settings.extension")) {
        return Page::loginItems;
    }
    if (!rest.starts_with("com.apple.preference.security")) {
        return std::nullopt;
    }
    const auto question = rest.find('?');
    const std::string_view anchor = question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);
    static constexpr std::array<std::pair<std::string_view, Page>, 6> anchors{{
        {"Privacy_Accessibility", Page::accessibility},
        {"Privacy_ScreenCapture", Page::screenCapture},
        {"Privacy_Microphone", Page::microphone},
        {"Privacy_Camera", Page::camera},
        {"Privacy_ListenEvent", Page::inputMonitoring},
        {"Privacy_AllFiles", Page::fullDiskAccess},
    }};
    for (const auto &[name, page] : anchors) {
        if (anchor == name) {
            return page;
        }
    }
    return Page::privacy;
}

Desktop desktopFrom(std::string_view currentDesktop)
{
    // a colon-separated list, most specific first
    while (!currentDesktop.empty()) {
        const auto colon = currentDesktop.find(':');
        const std::string_view name = currentDesktop.substr(0, colon);
        if (name == "GNOME" || name == "Unity" || name == "Budgie" || name == "Pantheon") {
            return Desktop::gnome;
        }
        if (name == "KDE") {
            return Desktop::kde;
        }
        currentDesktop = colon == std::string_view::npos ? std::string_view() : currentDesktop.substr(colon + 1);
    }
    return Desktop::other;
}

std::optional<std::vector<std::string>>
command(Page page, Desktop desktop, const std::function<bool(std::string_view)> &installed)
{
    // GNOME's settings have no page for programs that start at login: its own tools for them do
    if (page == Page::loginItems && desktop == Desktop::gnome) {
        for (const std::string_view tool : {"gnome-session-properties", "gnome-tweaks"}) {
            if (installed(tool)) {
                return std::vector<std::string>{std::string(tool)};
            }
        }
        return std::nullopt;
    }
    std::string program;
    if (desktop == Desktop::gnome && installed("gnome-control-center")) {
        program = "gnome-control-center";
    } else if (desktop == Desktop::kde) {
        for (const std::string_view candidate : {"systemsettings", "systemsettings5"}) {
            if (installed(candidate)) {
                program = candidate;
                break;
            }
        }
    }
    if (program.empty()) {
        return std::nullopt;
    }
    if (page == Page::privacy) {
        return std::vector<std::string>{program};
    }
    for (const PanelName &p : panels) {
        if (p.page != page) {
            continue;
        }
        const std::string_view panel = desktop == Desktop::gnome ? p.gnome : p.kde;
        if (panel.empty()) {
            return std::nullopt;
        }
        return std::vector<std::string>{program, std::string(panel)};
    }
    return std::nullopt;
}

std::filesystem::path autostartFolder()
{
    return gantrix::StoreFolders::applicationSupport() / "autostart";
}

bool open(Page page)
{
    const char *current = std::getenv("XDG_CURRENT_DESKTOP");
    const auto argv = command(page, desktopFrom(current ? current : ""), hasProgram);
    if (argv) {
        return !startDetached(*argv);
    }
    if (page != Page::loginItems) {
        return false;
    }
    // no settings program for them: the folder of entries that start at login, in the file manager
    std::error_code ec;
    const std::filesystem::path folder = autostartFolder();
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return false;
    }
    gchar *uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    if (uri == nullptr) {
        return false;
    }
    const bool opened = GioLaunch::launchDefaultFor(uri, nullptr);
    g_free(uri);
    return opened;
}

bool openAddress(std::string_view address)
{
    const auto page = fromAddress(address);
    return page && open(*page);
}

} // namespace platform::SettingsPages
