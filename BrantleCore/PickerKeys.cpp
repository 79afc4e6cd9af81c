// What a key press does in the picker: digits, letters, arrows, Return and Escape.
#include "BrantleCore/PickerKeys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "GantrixKit/Text.h"

namespace brantle::PickerKeys
{

namespace
{

// main-row and keypad key codes with their digits
constexpr std::array<std::pair<std::uint16_t, int>, 20> digitKeys{{
    {18, 1},
    {19, 2},
    {20, 3},
    {21, 4},
    {23, 5},
    {22, 6},
    {26, 7},
    {28, 8},
    {25, 9},
    {29, 0},
    {83, 1},
    {84, 2},
    {85, 3},
    {86, 4},
    {87, 5},
    {88, 6},
    {89, 7},
    {91, 8},
    {92, 9},
    {82, 0},
}};

// The wide index from handle is narrowed to the int the Action holds.
Action choose(std::int64_t index)
{
    return Action{Action::Choose{static_cast<int>(index)}};
}

Action focusOn(std::int64_t index)
{
    return Action{Action::Focus{static_cast<int>(index)}};
}

// Lower-casing and then normalizing to NFC lets a typed composed or decomposed letter match a
// title written the other way.
std::string comparable(std::string_view text)
{
    return gantrix::Text::nfc(gantrix::Text::lowercased(text));
}

Action letter(const std::string &character, const std::vector<std::string> &titles, std::int64_t focus)
{
    // Prefix matching is done on the whole typed character, which may span several bytes.
    const std::string wanted = comparable(character);
    std::vector<std::int64_t> hits;
    // Hits are collected in title order, so cycling follows the grid order.
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (comparable(titles[i]).starts_with(wanted)) {
            hits.push_back(static_cast<std::int64_t>(i));
        }
    }
    // With no title matching, nothing happens and the panel sounds the alert.
    if (hits.empty()) {
        return Action{};
    }
    if (hits.size() == 1) {
        // A single match opens at once; with titles "Firefox" and "Safari", typing "s" chooses
        // index 1.
        return choose(hits.front());
    }
    // the same letter again cycles through the titles that begin with it
    const auto next = std::find_if(hits.begin(), hits.end(), [&](std::int64_t hit) {
        return hit > focus;
    });
    // With titles Safari, Slack, Chrome, Spotify and the focus at 1, "s" has hits 0, 1 and 3, so
    // the focus moves to 3; pressing it again finds no hit past 3 and wraps to 0.
    return focusOn(next != hits.end() ? *next : hits.front());
}

} // namespace

std::string_view Action::name() const
{
    // The order must match the variant's alternatives (Choose, Focus, Cancel, Copy, None), because
    // index() picks the name.
    static constexpr std::array<std::string_view, 5> names{"choose", "focus", "cancel", "copy", "none"};
    return names[value.index()];
}

std::optional<int> digit(std::uint16_t keyCode)
{
    // A linear search over the main-row and keypad pairs; the first matching code wins.
    for (const auto &[code, value] : digitKeys) {
        if (code == keyCode) {
            return value;
        }
    }
    return std::nullopt;
}

Action handle(const Key &key, const std::vector<std::string> &titles, int focus, int columns)
{
    // wide arithmetic: no focus value can overflow
    const auto count = static_cast<std::int64_t>(titles.size());
    const std::int64_t at = focus;
    // One row is the step for up and down, and a column count below 1 is treated as 1. With 6
    // columns and 8 choices, down from 3 gives min(9, 7) = 7.
    const std::int64_t step = std::max(columns, 1);
    return std::visit(
        [&](const auto &pressed) -> Action {
            using Pressed = std::decay_t<decltype(pressed)>;
            if constexpr (std::is_same_v<Pressed, Key::Digit>) {
                // 0 never chooses, and no digit reaches past the ninth choice
                if (pressed.digit >= 1 && pressed.digit <= 9 && pressed.digit <= count) {
                    // Digits count from 1 while choices count from 0; with 3 choices, 4 does
                    // nothing and 3 chooses index 2.
                    return choose(pressed.digit - 1);
                }
                return Action{};
            } else if constexpr (std::is_same_v<Pressed, Key::Letter>) {
                return letter(pressed.character, titles, at);
            } else if constexpr (std::is_same_v<Pressed, Key::Enter>) {
                // Return opens only a focus that lies on a choice; a focus outside 0 to count−1
                // does nothing.
                return at >= 0 && at < count ? choose(at) : Action{};
            } else if constexpr (std::is_same_v<Pressed, Key::Escape>) {
                return Action{Action::Cancel{}};
            } else if constexpr (std::is_same_v<Pressed, Key::Copy>) {
                return Action{Action::Copy{}};
            } else {
                // With no choices, the movement keys do nothing, which also keeps the modulo below
                // from dividing by zero.
                if (count == 0) {
                    return Action{};
                }
                if constexpr (std::is_same_v<Pressed, Key::Next>) {
                    // Next wraps from the last choice back to 0.
                    return focusOn((at + 1) % count);
                } else if constexpr (std::is_same_v<Pressed, Key::Previous>) {
                    // Adding count keeps the value non-negative: with 3 choices, previous from 0
                    // gives (0 − 1 + 3) % 3 = 2.
                    return focusOn((at - 1 + count) % count);
                } else if constexpr (std::is_same_v<Pressed, Key::Up>) {
                    // the top row stays put
                    return focusOn(at - step >= 0 ? at - step : at);
                } else {
                    // a short row below sends the focus to the last choice
                    return focusOn(std::min(at + step, count - 1));
                }
            }
        },
        key.value);
}

} // namespace brantle::PickerKeys
