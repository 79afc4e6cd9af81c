// Whether this process may capture the screen without asking in this session.
#include "Platform/ScreenCapture.h"

#include <cstdlib>

namespace platform::ScreenCapture
{

bool preflight(std::string_view sessionType, bool hasX11Display, bool hasWaylandDisplay)
{
    if (sessionType == "x11") {
        return true;
    }
    if (sessionType == "wayland") {
        return false;
    }
    return hasX11Display && !hasWaylandDisplay;
}

bool preflight()
{
    auto set = [](const char *name) {
        const char *value = std::getenv(name);
        return value && *value;
    };
    const char *type = std::getenv("XDG_SESSION_TYPE");
    return preflight(type ? type : "", set("DISPLAY"), set("WAYLAND_DISPLAY"));
}

void request() { }

} // namespace platform::ScreenCapture
