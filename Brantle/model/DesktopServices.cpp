#include "Brantle/model/DesktopServices.h"

#include "Platform/Accessibility.h"
#include "Platform/AppRegistry.h"
#include "Platform/AppleScript.h"
#include "Platform/Launcher.h"
#include "Platform/RunningApps.h"

namespace brantle
{

DesktopServices DesktopServices::live(const std::string &selfID)
{
    platform::AppRegistry &registry = platform::liveAppRegistry();
    return DesktopServices{registry,
        platform::liveLauncher(),
        platform::liveAccessibility(),
        platform::liveAppleScript(),
        [&registry, selfID] {
            return platform::runningApps(registry, selfID);
        }};
}

} // namespace brantle
