// KeyAdapter and EventFlags: Linux key events as stored key codes and modifier flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QtCore/qnamespace.h>

#include "GantrixKit/Shortcut.h"

class QKeyEvent;

namespace platform
{

namespace KeyLayout
{
class Keymap;
}

/// The event modifier flags every stored key table uses (the values of the key events the tables were made for).
namespace EventFlags
{
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t numericPad = 0x200000;
inline constexpr std::uint64_t help = 0x400000;
inline constexpr std::uint64_t function = 0x800000;
} // namespace EventFlags

/// One key press as the key tables read it: the stored key code, the characters typed without Ctrl, Super and
/// Alt (Shift still counts) and the event modifier flags.
struct MacKey {
    std::uint16_t code = 0;
    std::string characters;
    std::uint64_t flags = 0;

    bool operator==(const MacKey &) const = default;
};

/// Turns keys as Linux reports them into stored key codes and modifier flags. Keys are matched by their physical
/// place (an X11/Wayland keycode is the evdev code plus 8), so Shift-1 and the digit row of AZERTY are still the
/// key "1". Modifiers follow the desktop convention: Ctrl is command, Super (Meta) is control, Alt is option.
namespace KeyAdapter
{

/// The key of a Qt key event, read against the session's keyboard map; none for a key that has no stored code
/// (Print, media keys, ...).
std::optional<MacKey> fromQKeyEvent(const QKeyEvent &event);
/// The same against `keymap`. The physical key counts when the map gives it the key Qt reports (a real keyboard in
/// any layout), when there is no map, and when Qt's key has no stored code; otherwise the event came from a tool
/// that types with a keymap of its own (remote desktops, on-screen keyboards), and Qt's key counts.
std::optional<MacKey> fromQKeyEvent(const QKeyEvent &event, const KeyLayout::Keymap *keymap);

/// The stored code of a physical key given as an X11 keycode (evdev code + 8); none for an unknown key.
std::optional<std::uint16_t> fromX11Keycode(std::uint32_t keycode);
/// The X11 keycode (evdev code + 8) of a stored code; none for a code no Linux keyboard has.
std::optional<std::uint32_t> toX11Keycode(std::uint16_t code);
/// The X keysym the key of a stored code types in the US layout, without modifiers; none when unknown.
std::optional<std::uint32_t> usKeysym(std::uint16_t code);
/// The stored code of a Qt key (used where no physical key is known); `keypad` picks the numeric pad's keys.
std::optional<std::uint16_t> fromQtKey(int key, bool keypad);

/// The event modifier flags of Qt modifiers: Shift, Ctrl as command, Meta as control, Alt as option, keypad.
std::uint64_t eventFlags(Qt::KeyboardModifiers modifiers);
/// The shortcut modifiers of Qt modifiers (the same convention as `eventFlags`).
gantrix::Shortcut::Modifiers shortcutModifiers(Qt::KeyboardModifiers modifiers);
/// The Qt modifiers of shortcut modifiers (the inverse of `shortcutModifiers`).
Qt::KeyboardModifiers qtModifiers(gantrix::Shortcut::Modifiers modifiers);

} // namespace KeyAdapter
} // namespace platform
