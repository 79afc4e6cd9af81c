// Tests of HeldKeys: modifiers from a keyboard's pressed-key bitmap.
#include "Platform/HeldKeys.h"

#include <array>
#include <initializer_list>

#include <gtest/gtest.h>
#include <linux/input.h>

namespace HeldKeys = platform::HeldKeys;

TEST(HeldKeys, ModifiersFromAKeyboardsPressedKeys)
{
    struct Case {
        const char *name;
        std::initializer_list<int> down;
        Qt::KeyboardModifiers expected;
    };
    const Case cases[] = {
        {"nothing held", {}, Qt::NoModifier},
        {"left Alt", {KEY_LEFTALT}, Qt::AltModifier},
        {"right Shift and left Ctrl", {KEY_RIGHTSHIFT, KEY_LEFTCTRL}, Qt::ShiftModifier | Qt::ControlModifier},
        {"Super", {KEY_RIGHTMETA}, Qt::MetaModifier},
        {"a letter is no modifier", {KEY_A, KEY_SPACE}, Qt::NoModifier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One bit per key code, as in a keyboard's key-state bitmap: key k sets bit k%8 of byte
        // k/8. KEY_LEFTALT, 56, sets bit 0 of byte 7.
        std::array<unsigned char, KEY_MAX / 8 + 1> bits{};
        for (const int key : c.down) {
            bits[static_cast<std::size_t>(key / 8)] |= static_cast<unsigned char>(1u << (key % 8));
        }
        EXPECT_EQ(HeldKeys::fromKeyBits(bits), c.expected);
    }
    // a short bitmap never reads past its end
    const std::array<unsigned char, 2> tiny{0xff, 0xff};
    // Two bytes cover only key codes 0 to 15, and no modifier key lies among them, so all bits set
    // still gives no modifier.
    EXPECT_EQ(HeldKeys::fromKeyBits(tiny), Qt::NoModifier);
}
