// Display names of keys by key code, and the joined names of held modifier keys.
#include "GantrixKit/KeyNames.h"

#include <algorithm>
#include <array>
#include <utility>

#include "GantrixKit/Copy.h"
#include "GantrixKit/Text.h"

namespace gantrix::KeyNames
{
namespace
{

using Row = std::pair<std::uint16_t, std::string_view>;

/// F1 to F20, in order.
constexpr std::array<std::uint16_t, 20>
    functionKeys{122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};

/// The letter, digit and punctuation keys, named by what the US layout prints on them.
constexpr std::array<Row, 47> ansiKeys{{
    {0, "A"},
    {1, "S"},
    {2, "D"},
    {3, "F"},
    {4, "H"},
    {5, "G"},
    {6, "Z"},
    {7, "X"},
    {8, "C"},
    {9, "V"},
    {11, "B"},
    {12, "Q"},
    {13, "W"},
    {14, "E"},
    {15, "R"},
    {16, "Y"},
    {17, "T"},
    {18, "1"},
    {19, "2"},
    {20, "3"},
    {21, "4"},
    {22, "6"},
    {23, "5"},
    {24, "="},
    {25, "9"},
    {26, "7"},
    {27, "-"},
    {28, "8"},
    {29, "0"},
    {30, "]"},
    {31, "O"},
    {32, "U"},
    {33, "["},
    {34, "I"},
    {35, "P"},
    {37, "L"},
    {38, "J"},
    {39, "'"},
    {40, "K"},
    {41, ";"},
    {42, "\\"},
    {43, ","},
    {44, "/"},
    {45, "N"},
    {46, "M"},
    {47, "."},
    {50, "`"},
}};

template<std::size_t N>
std::optional<std::string_view> lookUp(const std::array<Row, N> &table, std::uint16_t keyCode)
{
    for (const auto &[code, text] : table) {
        if (code == keyCode) {
            return text;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> functionName(std::uint16_t keyCode)
{
    for (std::size_t i = 0; i < functionKeys.size(); ++i) {
        if (functionKeys[i] == keyCode) {
            return "F" + std::to_string(i + 1);
        }
    }
    return std::nullopt;
}

bool isModifierKey(std::uint16_t keyCode)
{
    return keyCode >= 54 && keyCode <= 63;
}

std::string keyName(std::uint16_t keyCode, std::optional<std::string_view> characters)
{
    // keys shown by a symbol or a word rather than by what they type, as the kit's table shows them
    if (auto named = Copy::Keys::symbol(keyCode)) {
        return std::move(*named);
    }
    if (auto function = functionName(keyCode)) {
        return *function;
    }
    // the current layout wins over the US key's character
    if (characters) {
        return Text::uppercased(*characters);
    }
    if (const auto ansi = lookUp(ansiKeys, keyCode)) {
        return std::string(*ansi);
    }
    return "#" + std::to_string(keyCode);
}

std::string joinHeld(const std::vector<std::pair<std::string_view, std::string>> &held,
    std::string_view order,
    std::string_view separator)
{
    std::vector<std::string_view> names;
    for (std::size_t start = 0; start < order.size();) {
        const std::size_t end = std::min(order.find(' ', start), order.size());
        if (end > start) {
            names.push_back(order.substr(start, end - start));
        }
        start = end + 1;
    }
    const auto place = [&names](std::string_view name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    std::vector<const std::pair<std::string_view, std::string> *> sorted;
    for (const auto &key : held) {
        sorted.push_back(&key);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [&place](const auto *a, const auto *b) {
        return place(a->first) < place(b->first);
    });
    std::string text;
    for (const auto *key : sorted) {
        text += (text.empty() ? "" : std::string(separator)) + key->second;
    }
    return text;
}

} // namespace gantrix::KeyNames
