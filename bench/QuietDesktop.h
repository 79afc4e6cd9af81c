// Desktop services over a benchmark's fakes, whose handler changes and alert sound do nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Brantle/model/DesktopServices.h"
#include "GantrixUI/foundation/LoginItems.h"

namespace bench
{

/// The services of `registry`, `launcher`, `accessibility` and `appleScript`, with nothing running; a handler change
/// never completes, the alert sound is silent and the system calls of a window (login item, dialogs, quit) do nothing.
inline brantle::DesktopServices quietDesktop(platform::AppRegistry &registry,
    platform::Launcher &launcher,
    platform::Accessibility &accessibility,
    platform::AppleScript &appleScript)
{
    brantle::DesktopServices desktop{registry, launcher, accessibility, appleScript, [] {
                                         return std::vector<std::string>{};
                                     }};
    desktop.setHandler = [](const std::string &, const std::string &, brantle::HandlerCompletion) {};
    desktop.beep = [] {};
    desktop.mac.loginStatus = [] {
        return gantrix::LoginItem::Status::off;
    };
    desktop.mac.setLogin = [](bool) {
        return gantrix::Expected<void>();
    };
    desktop.mac.openLoginItems = [] {};
    desktop.mac.quit = [] {};
    desktop.mac.open = [](const gantrix::Url &) {};
    desktop.mac.reveal = [](const std::vector<std::filesystem::path> &) {};
    desktop.mac.openPanel = [](const gantrix::OpenAsk &) {
        return std::vector<std::filesystem::path>{};
    };
    desktop.mac.savePanel = [](const gantrix::SaveAsk &) {
        return std::optional<std::filesystem::path>();
    };
    return desktop;
}

} // namespace bench
