// KitWayland: what the kit's Wayland tests share with their program's set-up.
#pragma once

#include <string>

namespace KitWayland
{

/// Why the tests cannot run; empty once the compositor and the application are up.
inline std::string &failure()
{
    static std::string reason = "the Wayland test environment was not set up";
    return reason;
}

} // namespace KitWayland
