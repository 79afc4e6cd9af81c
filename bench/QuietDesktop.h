// Desktop services over a benchmark's fakes, whose handler changes and alert sound do nothing.
#pragma once

#include <string>
#include <vector>

#include "Brantle/model/DesktopServices.h"

namespace bench
{

/// The services of `registry`, `launcher`, `accessibility` and `appleScript`, with nothing running; a handler change
/// never completes and the alert sound is silent.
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
    return desktop;
}

} // namespace bench
