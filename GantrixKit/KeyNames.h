// Display names of keys by key code, and the joined names of held modifier keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gantrix
{

/// Names of keys, by macOS virtual key code.
namespace KeyNames
{

/// The display name of one key: the named keys (arrows, Return, Space, ..., shown as the kit's text table shows
/// them, and "F1" to "F20") first, then the characters the key types in the current layout upper-cased (also when
/// empty), then the US key's character, else "#" and the key code.
std::string keyName(std::uint16_t keyCode, std::optional<std::string_view> characters = std::nullopt);

/// "F1" to "F20" for the function key codes; nothing for any other code.
std::optional<std::string> functionName(std::uint16_t keyCode);

/// True exactly for the modifier keys' own codes, 54 to 63.
bool isModifierKey(std::uint16_t keyCode);

/// The shown names of held keys (each with the name a table's `order` gives it: "control", "shift", ...) in the
/// order `order` lists them, names between blanks, keys it does not list last in the given order; joined with
/// `separator` ("" runs symbols together, "+" writes "Ctrl+Alt").
std::string joinHeld(const std::vector<std::pair<std::string_view, std::string>> &held,
    std::string_view order,
    std::string_view separator);

} // namespace KeyNames
} // namespace gantrix
