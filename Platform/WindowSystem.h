// Whether the application runs as a native Wayland client.
#pragma once

#include <optional>

class QWindow;

namespace platform::WindowSystem
{

/// True when the application is a native Wayland client: the compositor places its windows, the pointer's position
/// is unknown until it enters one, and window opacity cannot be set.
bool wayland();

/// True when the desktop draws the title bar of a decorated window: every X11 window manager, and a Wayland
/// compositor that offers to (Qt draws none of its own there); elsewhere a window draws its own.
bool titleBars();

/// False where the compositor hands the keyboard to no program activated with a token while a window of this
/// program has it: sway, known by the socket it names to its clients or the desktop's name, which by default marks
/// that program as asking for attention instead. True elsewhere (mutter, KWin, X11 window managers).
bool activationTakesKeys();

/// Whether the X server gives the keyboard to `window` now (the desktop activated it); none off X11 or when the
/// server does not answer.
std::optional<bool> holdsKeys(const QWindow *window);

} // namespace platform::WindowSystem
