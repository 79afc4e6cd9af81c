// Activation tokens for this process's own windows and for the programs it starts for the user.
#pragma once

#include <chrono>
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

/// Keeps `window`, shown just now, in front of the window a program started for the user shows late: KWin gives every
/// newly mapped window the keyboard, however late. Once `window` is up, and again whenever it gets the keyboard, it
/// asks the compositor for a token of its own (on behalf of the press this process got last); when a window of
/// another program takes the keyboard from it within `within`, it comes back to the front with that token, once.
/// Nothing where such a token serves no more once the keyboard has gone (see WaylandSeat::tokensOutliveFocus), nor
/// once the window hides or another window of this process takes the keyboard.
void keepInFront(QWindow *window, std::chrono::milliseconds within);

/// The X server time stamp an X11 startup ID carries after "_TIME" (the time of the click that started it); none
/// when it carries none.
std::optional<std::uint32_t> startupTime(std::string_view startupId);

/// A fresh token from the compositor for a program started on behalf of the key press or click `window` got last;
/// empty where the session gives none (outside Wayland, no activation offered, no answer).
std::string fresh(QWindow *window);

} // namespace platform::ActivationToken
