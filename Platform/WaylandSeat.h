// What this process learns from the Wayland compositor beside Qt: the keyboard map and activation tokens.
#pragma once

#include <optional>
#include <string>

class QWindow;

/// What this process learns from the Wayland compositor beside Qt, on Qt's own connection (an event queue of its
/// own, so Qt's events are never taken from it): the seat's keyboard map and activation tokens. Main thread only;
/// every answer is empty outside a Wayland session.
namespace platform::WaylandSeat
{

/// Asks the compositor for its globals without waiting for the answer, so that what needs them later rarely waits;
/// before the first window is made, tells Qt to draw no window decorations of its own (they would load the OpenGL
/// driver for windows drawn without it): the compositor draws them where it offers to, the kit elsewhere. Call once,
/// right after the application object is made; does nothing off Wayland or when the environment already decides
/// about decorations.
void prepare();

/// Whether the compositor draws title bars for the windows that ask (xdg-decoration); false off Wayland.
bool compositorDecorates();

/// Whether a token a window asked while it had the keyboard still brings it back to the front after a new window of
/// another program took the keyboard: KWin lets a token serve until another is asked, and lets it bring a window in
/// front of one the user has not touched since. False off Wayland and elsewhere (mutter wants a press of the user in
/// that window; sway hands no keyboard on with a token).
bool tokensOutliveFocus();

/// The keyboard map (XKB text) the compositor announced for this process's keyboard when first asked; none off
/// Wayland or when the seat has no keyboard.
std::optional<std::string> keymapText();

/// A fresh activation token for a program started on behalf of the key press or click `window` received last
/// (xdg-activation); empty when the compositor offers no activation, refuses one to a window without the keyboard
/// (KWin) or gives no token in time.
std::string requestToken(QWindow *window);

/// Asks the compositor to activate `window`'s surface with a click's `token` (xdg-activation): it takes the focus
/// when the token lets it. False when nothing could be asked (outside Wayland, no activation offered, no surface).
bool activate(QWindow *window, const std::string &token);

} // namespace platform::WaylandSeat
