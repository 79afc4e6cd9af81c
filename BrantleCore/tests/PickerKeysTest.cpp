// Tests of PickerKeys: the digit table, each key's action and choosing by letter.
#include "BrantleCore/PickerKeys.h"

#include <gtest/gtest.h>

namespace brantle
{
namespace
{

using PickerKeys::Action;
using PickerKeys::Key;

// Expected Choose action for a zero-based index; digit keys count from one, so Digit{3} is
// expected to give choose(2).
Action choose(int index)
{
    return Action{Action::Choose{index}};
}

// Expected Focus action: the key moves the highlight without choosing anything.
Action focus(int index)
{
    return Action{Action::Focus{index}};
}

// Expected result when a key has no effect, such as a digit past the titles or a move with no
// titles at all.
const Action none{Action::None{}};

// Builds count distinct titles; handle is given only their number here for non-letter keys, and a
// count of 0 gives an empty list.
std::vector<std::string> titles(int count)
{
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) {
        result.push_back("Browser " + std::to_string(i));
    }
    return result;
}

// Pins each key code to its digit; any code outside the table, including the gaps and both ends of
// the 16-bit range, maps to nullopt.
TEST(PickerKeys, DigitTableCoversMainRowAndKeypad)
{
    struct Case {
        std::uint16_t keyCode;
        std::optional<int> digit;
    };
    // the main row's codes are out of order; the keypad skips 90
    const Case cases[] = {
        {18, 1},
        {23, 5},
        {22, 6},
        {26, 7},
        {28, 8},
        {25, 9},
        {29, 0},
        {82, 0},
        {83, 1},
        {89, 7},
        {91, 8},
        {92, 9},
        {24, std::nullopt}, // "=" between the digits on the main row
        {27, std::nullopt}, // "-"
        {90, std::nullopt},
        {0, std::nullopt},
        {65535, std::nullopt},
    };
    for (const auto &c : cases) {
        // Prints the key code with any failure so the failing row can be found.
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(PickerKeys::digit(c.keyCode), c.digit);
    }
}

// Checks handle(key, titles, focus, columns) over a grid that fills rows of columns titles. Down
// adds columns and clamps to the last title: from 3 of 7 with 4 columns, 3 + 4 = 7 is past index
// 6, so focus lands on 6. Up subtracts columns and stays put below 0: from 2, 2 - 4 < 0. Columns
// of 0 or less step by one, so Up from 3 gives 2 and Down gives 4. Next and Previous wrap, and
// Enter chooses only a focus within 0..count-1.
TEST(PickerKeys, HandlesEachKey)
{
    struct Case {
        const char *name;
        Key key;
        int count;
        int focus;
        int columns;
        Action expected;
    };
    // The last row expects 2, which is 2147483647 + 1 taken mod 3, so the step must not wrap
    // around int.
    const Case cases[] = {
        {"digit chooses its position", Key{Key::Digit{3}}, 3, 0, 3, choose(2)},
        {"digit past the count", Key{Key::Digit{4}}, 3, 0, 3, none},
        {"digit 0 never chooses", Key{Key::Digit{0}}, 3, 0, 3, none},
        {"digit 9 of 12", Key{Key::Digit{9}}, 12, 0, 6, choose(8)},
        {"out-of-table digit", Key{Key::Digit{10}}, 12, 0, 6, none},
        {"next wraps to 0", Key{Key::Next{}}, 5, 4, 5, focus(0)},
        {"previous wraps to the last", Key{Key::Previous{}}, 5, 0, 5, focus(4)},
        {"next without choices", Key{Key::Next{}}, 0, 0, 1, none},
        {"previous without choices", Key{Key::Previous{}}, 0, 0, 1, none},
        {"up without choices", Key{Key::Up{}}, 0, 0, 1, none},
        {"down without choices", Key{Key::Down{}}, 0, 0, 1, none},
        {"down into a full row", Key{Key::Down{}}, 7, 2, 4, focus(6)},
        {"down into a short row lands on the last", Key{Key::Down{}}, 7, 3, 4, focus(6)},
        {"down from the last row stays", Key{Key::Down{}}, 7, 6, 4, focus(6)},
        {"up one row", Key{Key::Up{}}, 7, 5, 4, focus(1)},
        {"up from the top row stays", Key{Key::Up{}}, 7, 2, 4, focus(2)},
        {"zero columns act as one (up)", Key{Key::Up{}}, 7, 3, 0, focus(2)},
        {"negative columns act as one (down)", Key{Key::Down{}}, 7, 3, -2, focus(4)},
        {"enter chooses the focus", Key{Key::Enter{}}, 3, 1, 3, choose(1)},
        {"enter with focus -1", Key{Key::Enter{}}, 3, -1, 3, none},
        {"enter with focus n", Key{Key::Enter{}}, 3, 3, 3, none},
        {"escape cancels", Key{Key::Escape{}}, 0, 0, 1, Action{Action::Cancel{}}},
        {"copy copies", Key{Key::Copy{}}, 0, 0, 1, Action{Action::Copy{}}},
        {"huge focus does not overflow", Key{Key::Next{}}, 3, 2147483647, 3, focus(2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new titles list of c.count entries.
        EXPECT_EQ(PickerKeys::handle(c.key, titles(c.count), c.focus, c.columns), c.expected);
    }
}

// Letters match a title's starting letter regardless of case: a single match is chosen at once,
// several are focused in turn after the current focus. From focus 0 among Safari and Slack, s goes
// to 1; from 1 it wraps to 0; from 2 it gives 0, the first match. É and E are told apart, so é
// picks Édge and e picks Epic.
TEST(PickerKeys, LetterChoosesOrCyclesThroughMatchingTitles)
{
    struct Case {
        const char *letter;
        std::vector<std::string> titles;
        int focus;
        Action expected;
    };
    const std::vector<std::string> browsers{"Safari", "Slack", "Firefox"};
    const Case cases[] = {
        {"s", browsers, 0, focus(1)},
        {"s", browsers, 1, focus(0)},
        {"S", browsers, 2, focus(0)},
        {"F", browsers, 0, choose(2)},
        {"f", browsers, 2, choose(2)},
        {"z", browsers, 0, none},
        {"é", {"Édge", "Epic"}, 0, choose(0)},
        {"e", {"Édge", "Epic"}, 0, choose(1)},
        {"s", {}, 0, none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.letter) + " from " + std::to_string(c.focus));
        // Columns are held at 3 for every letter row.
        EXPECT_EQ(PickerKeys::handle(Key{Key::Letter{c.letter}}, c.titles, c.focus, 3), c.expected);
    }
}

} // namespace
} // namespace brantle
