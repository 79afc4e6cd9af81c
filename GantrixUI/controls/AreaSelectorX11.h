// The X11 side of the area selector: reading the active window and handing focus back to it.
#pragma once

#include <optional>

#include <QtGlobal>

/// The X11 side of the area selector: which window of the desktop is active, and handing the focus back to it.
namespace gantrix::AreaSelectorX11
{

/// The root window's _NET_ACTIVE_WINDOW; none off X11, or when no window is active.
std::optional<quint64> activeWindow();
/// Asks the window manager to activate `window` (a _NET_ACTIVE_WINDOW request); nothing off X11.
void activate(quint64 window);

} // namespace gantrix::AreaSelectorX11
