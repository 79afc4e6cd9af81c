#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct xcb_connection_t;

/// The user's keyboard layout, read from the X11 server.
namespace platform::KeyLayout
{

/// What the key of a stored key code types in the current layout group without modifiers, trimmed of white space
/// and control characters; none for a dead key, an empty result, or where no X11 keyboard can be read (Wayland,
/// offscreen).
std::optional<std::string> keyText(std::uint16_t code);

/// The same, read from the keyboard of `connection`.
std::optional<std::string> keyText(xcb_connection_t *connection, std::uint16_t code);

/// The key's text trimmed of white space and control characters at both ends; none when nothing is left.
std::optional<std::string> trimmedKeyText(const std::string &typed);

} // namespace platform::KeyLayout
