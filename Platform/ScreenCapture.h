// Whether this process may capture the screen without asking in this session.
#pragma once

#include <string_view>

/// Whether this process may capture the screen.
namespace platform::ScreenCapture
{

/// True when the session lets any program capture the screen without asking (an X11 session); false where a
/// portal asks per capture (Wayland) or no display is known.
bool preflight(std::string_view sessionType, bool hasX11Display, bool hasWaylandDisplay);

/// `preflight` for this session (XDG_SESSION_TYPE, DISPLAY, WAYLAND_DISPLAY).
bool preflight();

/// Asks for capture access; Linux sessions have no such standing grant, so nothing is shown.
void request();

} // namespace platform::ScreenCapture
