// Tests of KeyNames: the order of name sources, function and modifier keys, held-key joining.
#include "GantrixKit/KeyNames.h"

#include <gtest/gtest.h>

namespace KeyNames = gantrix::KeyNames;

// Checks KeyNames against case tables. The keyName cases show its order: a fixed name for special
// keys wins even over typed characters, then the characters upper-cased, then a name kept per code
// when no characters came, then '#' and the code. functionName is checked over a list of twenty
// codes and isModifierKey across a range. joinHeld orders the held keys' labels by a
// space-separated order string and joins them with a separator.
TEST(KeyNames, NamedKeysThenLayoutThenUsKeyThenNumber)
{
    struct Case {
        std::uint16_t keyCode;
        std::optional<std::string_view> characters;
        std::string expected;
    };
    // An empty string gives an empty name, while no characters at all falls through to the
    // per-code name or the number, as code 10 shows; upper-casing may turn one letter into two, as
    // code 1 shows.
    const Case cases[] = {
        // named keys as Linux names them
        {123, std::nullopt, "Left"},
        {36, "\r", "Return"},
        {49, "x", "Space"},
        {121, std::nullopt, "Page Down"},
        {51, std::nullopt, "Backspace"},
        {117, std::nullopt, "Delete"},
        {96, "a", "F5"},
        {90, std::nullopt, "F20"},
        {12, "q", "Q"},
        {0, "\u00E9", "\u00C9"},
        {1, "\u00DF", "SS"},
        {10, "", ""},
        {10, std::nullopt, "#10"},
        {0, std::nullopt, "A"},
        {11, std::nullopt, "B"},
        {29, std::nullopt, "0"},
        {42, std::nullopt, "\\"},
        {50, std::nullopt, "`"},
        {82, std::nullopt, "#82"},
        {65535, std::nullopt, "#65535"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(KeyNames::keyName(c.keyCode, c.characters), c.expected);
    }
}

TEST(KeyNames, FunctionAndModifierKeys)
{
    const std::uint16_t functionKeys[] =
        {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
    for (std::size_t i = 0; i < std::size(functionKeys); ++i) {
        SCOPED_TRACE(functionKeys[i]);
        EXPECT_EQ(KeyNames::functionName(functionKeys[i]), "F" + std::to_string(i + 1));
    }
    EXPECT_EQ(KeyNames::functionName(53), std::nullopt);
    EXPECT_EQ(KeyNames::functionName(0), std::nullopt);

    for (std::uint16_t code = 50; code <= 66; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(KeyNames::isModifierKey(code), code >= 54 && code <= 63);
    }
}

TEST(KeyNames, JoinsHeldKeysInTheTablesOrder)
{
    using Held = std::vector<std::pair<std::string_view, std::string>>;
    // Labels are whatever is passed: in the third case control is labelled Super and command Ctrl,
    // and the output follows the order string, not the order of the held list.
    const Held all{{"control", "\u2303"}, {"option", "\u2325"}, {"shift", "\u21E7"}, {"command", "\u2318"}};
    struct Case {
        Held held;
        std::string_view order;
        std::string_view separator;
        std::string expected;
    };
    // Held keys missing from the order come after the ordered ones, as fn does; extra spaces, an
    // empty order and nothing held are all accepted.
    const Case cases[] = {
        // the symbols' own form: the table's order, nothing between
        {all, "control option shift command", "", "\u2303\u2325\u21E7\u2318"},
        {{{"command", "\u2318"}, {"option", "\u2325"}}, "control option shift command", "", "\u2325\u2318"},
        {{{"control", "Super"}, {"option", "Alt"}, {"command", "Ctrl"}},
            "command option shift control",
            "+",
            "Ctrl+Alt+Super"},
        {{{"fn", "Fn"}, {"shift", "Shift"}}, "  shift  ", "+", "Shift+Fn"},
        {{{"shift", "Shift"}}, "", "+", "Shift"},
        {{}, "command", "+", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(KeyNames::joinHeld(c.held, c.order, c.separator), c.expected);
    }
}
