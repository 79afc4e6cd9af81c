// Activation tokens for this process's own windows and for the programs it starts for the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QWindow;

namespace platform
{
struct Activation;
}

/// Activation tokens for this process's own windows and the programs it starts on the user's behalf.
namespace platform::ActivationToken
{

/// Brings `window` (shown just now, or already on screen) to the front with the tokens of the click that asked for
/// it, so the desktop lets it take the focus from the program that had it. On Wayland the click's token (else its
/// startup ID, which some launchers give instead) activates the window's own surface (xdg-activation) once the
/// window is on screen: a compositor ignores the request for a surface it has not mapped yet, and a token serves
/// once. On X11 the window names the startup ID (_NET_STARTUP_ID) and asks the window manager for the focus with
/// the time stamp of the click (_NET_ACTIVE_WINDOW). Nothing for a click without tokens or a window not shown.
void bringForward(QWindow *window, const Activation &activation);

/// The X server time stamp an X11 startup ID carries after "_TIME" (the time of the click that started it); none
/// when it carries none.
std::optional<std::uint32_t> startupTime(std::string_view startupId);

/// A fresh token from the compositor for a program started on behalf of the key press or click `window` got last;
/// empty where the session gives none (outside Wayland, no activation offered, no answer).
std::string fresh(QWindow *window);

} // namespace platform::ActivationToken
