// The user's keyboard layout from the X11 server or the Wayland seat, and what each key types.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct xcb_connection_t;
struct xkb_keymap;

/// The user's keyboard layout, read from the X11 server or the Wayland seat.
namespace platform::KeyLayout
{

/// A compiled keyboard map: the key symbols each keycode (evdev code + 8) gives, over all its layouts and levels.
class Keymap final
{
public:
    /// The map of the layout `layout` (and `variant`) from the system's keyboard data; none when it does not compile.
    static std::optional<Keymap> fromNames(std::string_view layout, std::string_view variant = {});
    /// The map of a keymap text in the XKB format; none when it does not compile.
    static std::optional<Keymap> fromText(std::string_view text);
    /// The keyboard map of the running session: the X11 server's core keyboard, else the one the Wayland seat
    /// announced to this process; none where neither can be read (offscreen).
    static std::shared_ptr<const Keymap> live();

    /// Every key symbol `keycode` gives in some layout at some level; empty for a keycode the map lacks.
    std::vector<std::uint32_t> symbols(std::uint32_t keycode) const;

private:
    explicit Keymap(std::shared_ptr<xkb_keymap> keymap);
    std::shared_ptr<xkb_keymap> m_keymap;
};

/// What the key of a stored key code types in the current layout group without modifiers, trimmed of white space
/// and control characters; none for a dead key, an empty result, or where no X11 keyboard can be read (Wayland,
/// offscreen).
std::optional<std::string> keyText(std::uint16_t code);

/// The same, read from the keyboard of `connection`.
std::optional<std::string> keyText(xcb_connection_t *connection, std::uint16_t code);

/// The key's text trimmed of white space and control characters at both ends; none when nothing is left.
std::optional<std::string> trimmedKeyText(const std::string &typed);

} // namespace platform::KeyLayout
