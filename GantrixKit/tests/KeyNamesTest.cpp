#include "GantrixKit/KeyNames.h"

#include <gtest/gtest.h>

namespace KeyNames = gantrix::KeyNames;

TEST(KeyNames, NamedKeysThenLayoutThenUsKeyThenNumber)
{
    struct Case {
        std::uint16_t keyCode;
        std::optional<std::string_view> characters;
        std::string expected;
    };
    const Case cases[] = {
        {123, std::nullopt, "\u2190"},
        {36, "\r", "\u21A9"},
        {49, "x", "Space"},
        {121, std::nullopt, "\u21DF"},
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
