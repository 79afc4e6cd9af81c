// The stored key codes the tray panel and the notices act on: Return, Space, Escape and keypad Enter.
#pragma once

#include <cstdint>

// The stored key codes the tray panel and the notices act on (the codes of the key tables, see
// Platform/KeyAdapter.h).
namespace brantle::KeyCodes
{

inline constexpr std::uint16_t returnKey = 36;
inline constexpr std::uint16_t space = 49;
inline constexpr std::uint16_t escape = 53;
inline constexpr std::uint16_t keypadEnter = 76;

/// True for Return and the keypad's Enter.
inline bool isReturn(std::uint16_t code)
{
    return code == returnKey || code == keypadEnter;
}

} // namespace brantle::KeyCodes
