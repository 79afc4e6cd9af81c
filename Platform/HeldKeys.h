// The modifier keys held now: asked of the X11 server, or read from the keyboards' input devices.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <QtCore/qnamespace.h>

/// The modifier keys held at this moment, where the session lets a program know them: the X11 server answers any
/// client; a Wayland compositor tells only the window that has the keyboard, so there the keyboards themselves are
/// read (their /dev/input devices, when this user may read them).
namespace platform::HeldKeys
{

/// The Qt modifiers of the keys an evdev key bitmap (EVIOCGKEY) shows pressed: either Shift, Ctrl, Alt or Super.
Qt::KeyboardModifiers fromKeyBits(std::span<const unsigned char> bits);

/// Whether held keys can be known in this session: true outside Wayland, and under Wayland when a keyboard device
/// can be read.
bool readable();

/// The event flags of the modifier keys held now; 0 where they cannot be known.
std::uint64_t flags();

/// Makes `readable` answer `value` (tests standing in for a Wayland session); none: the session's own answer.
void overrideReadable(std::optional<bool> value);

/// The X11 key codes (what `QKeyEvent::nativeScanCode` reports there) of every key down now, as the server sees
/// them; none off X11, where a window is told of no key pressed before it took the keyboard.
std::optional<std::vector<std::uint32_t>> keysDown();

/// Makes `keysDown` answer `value` (tests standing in for an X11 server); none: the session's own answer.
void overrideKeysDown(std::optional<std::vector<std::uint32_t>> value);

} // namespace platform::HeldKeys
