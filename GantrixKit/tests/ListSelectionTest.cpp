// Tests of ListSelection: moving, extending, clicks and toggles, select all, repairs and equality.
#include "GantrixKit/ListSelection.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

using gantrix::ListSelectionKind;
using Selection = gantrix::ListSelection<std::string>;
using Rows = std::vector<std::string>;
using Set = std::unordered_set<std::string>;
using Maybe = std::optional<std::string>;

namespace
{

// Tests of ListSelection<std::string> build a starting value with make, run one operation from a
// Case on a copy, and compare current, selected and anchor with the expected values. check also
// requires rows and kind to stay unchanged. The two kinds differ in what movement does: in a
// highlight list the selection follows the focus, while a tick list keeps its ticks and only adds
// or removes them through toggles, ranges and the select-all family. selected may hold names no
// longer in rows, such as "zz", and the cases show how each operation treats them.
constexpr auto highlight = ListSelectionKind::highlight;
constexpr auto ticks = ListSelectionKind::ticks;

// Sets the public fields directly, so a test can start from states no operation would produce,
// such as an anchor outside the list or stale selected names.
Selection make(ListSelectionKind kind, Rows rows, Maybe current, Set selected, Maybe anchor)
{
    Selection selection(kind);
    selection.rows = std::move(rows);
    selection.current = std::move(current);
    selection.selected = std::move(selected);
    selection.anchor = std::move(anchor);
    return selection;
}

// One operation on a starting value and the value it must leave.
struct Case {
    const char *name;
    Selection start;
    std::function<void(Selection &)> operation;
    Maybe current;
    Set selected;
    Maybe anchor;
};

void check(const Case &c)
{
    SCOPED_TRACE(c.name);
    Selection selection = c.start;
    c.operation(selection);
    EXPECT_EQ(selection.current, c.current);
    EXPECT_EQ(selection.selected, c.selected);
    EXPECT_EQ(selection.anchor, c.anchor);
    EXPECT_EQ(selection.rows, c.start.rows);
    EXPECT_EQ(selection.kind, c.start.kind);
}

const Rows abc{"a", "b", "c"};
const Rows abcd{"a", "b", "c", "d"};

} // namespace

TEST(ListSelection, MovesWithinTheEndsOfTheList)
{
    const Case cases[] = {
        {"+1 without focus lands on the second row",
            make(highlight, abc, {}, {}, {}),
            [](Selection &s) {
                // Without focus the move counts from the first row: index 0 plus 1 gives b, while
                // -1 clamps to a.
                s.move(1, false);
            },
            "b",
            {"b"},
            "b"},
        {"-1 without focus lands on the first row",
            make(highlight, abc, {}, {}, {}),
            [](Selection &s) {
                s.move(-1, false);
            },
            "a",
            {"a"},
            "a"},
        {"+100 stops at the last row",
            make(highlight, abc, {}, {}, {}),
            [](Selection &s) {
                s.move(100, false);
            },
            "c",
            {"c"},
            "c"},
        {"extreme offsets do not overflow",
            make(highlight, abc, "b", {"b"}, "b"),
            [](Selection &s) {
                // From index 1, adding INT64_MIN must clamp to index 0 rather than wrap around.
                s.move(INT64_MIN, false);
            },
            "a",
            {"a"},
            "a"},
        {"empty list changes nothing",
            make(highlight, {}, {}, {"x"}, {}),
            [](Selection &s) {
                // With no rows, even an extending move leaves the stale x selected and the focus
                // absent.
                s.move(1, true);
            },
            {},
            {"x"},
            {}},
        {"moveToEnd on an empty list changes nothing",
            make(ticks, {}, {}, {}, {}),
            [](Selection &s) {
                s.moveToEnd(false, false);
            },
            {},
            {},
            {}},
        {"moveToEnd last",
            make(highlight, abcd, "a", {"a"}, "a"),
            [](Selection &s) {
                s.moveToEnd(false, false);
            },
            "d",
            {"d"},
            "d"},
        {"moveToEnd first extending",
            make(highlight, abcd, "c", {"c"}, "c"),
            [](Selection &s) {
                // The first argument picks the first row and the second extends: from c with
                // anchor c, the range covers a through c.
                s.moveToEnd(true, true);
            },
            "a",
            {"a", "b", "c"},
            "c"},
        {"a tick list move keeps the ticks",
            make(ticks, abcd, "a", {"d"}, "a"),
            [](Selection &s) {
                // The focus and anchor move two rows to c, but the tick on d stays and no tick is
                // put on a or c.
                s.move(2, false);
            },
            "c",
            {"d"},
            "c"},
    };
    for (const Case &c : cases) {
        check(c);
    }
}

TEST(ListSelection, ExtendsFromTheAnchor)
{
    const Case cases[] = {
        {"range from the anchor",
            make(highlight, abcd, "b", {"b"}, "b"),
            [](Selection &s) {
                s.select("d", true);
            },
            "d",
            {"b", "c", "d"},
            "b"},
        {"range shrinks back towards the anchor",
            make(highlight, abcd, "d", {"b", "c", "d"}, "b"),
            [](Selection &s) {
                // Extending is measured from the anchor each time, so moving from d back to b
                // leaves only b selected.
                s.move(-2, true);
            },
            "b",
            {"b"},
            "b"},
        {"no anchor selects only the target and leaves it absent",
            make(highlight, abcd, {}, {}, {}),
            [](Selection &s) {
                s.select("c", true);
            },
            "c",
            {"c"},
            {}},
        {"no anchor twice measures from the landing row",
            make(highlight, abcd, "c", {"c"}, {}),
            [](Selection &s) {
                // With no anchor, each extending step selects just the row it lands on, so c plus
                // 1 gives only d.
                s.move(1, true);
            },
            "d",
            {"d"},
            {}},
        {"anchor gone from the list behaves like a plain select",
            make(highlight, abcd, "b", {"b"}, "z"),
            [](Selection &s) {
                // Anchor z is not a row, so this acts as a plain select and the anchor becomes c.
                s.select("c", true);
            },
            "c",
            {"c"},
            "c"},
        {"a tick list adds the range to its ticks",
            make(ticks, abcd, "a", {"a", "zz"}, "a"),
            [](Selection &s) {
                // The range a to c is added to the ticks, and the stale zz tick is kept.
                s.select("c", true);
            },
            "c",
            {"a", "b", "c", "zz"},
            "a"},
        {"a tick list never unticks by extending",
            make(ticks, abcd, "d", {"a", "b", "c", "d"}, "d"),
            [](Selection &s) {
                s.move(-1, true);
            },
            "c",
            {"a", "b", "c", "d"},
            "d"},
        {"set ignores rows outside the list",
            make(highlight, abc, "a", {"a"}, "a"),
            [](Selection &s) {
                s.set("q");
            },
            "a",
            {"a"},
            "a"},
        {"set selects plainly",
            make(ticks, abc, "a", {"a"}, "a"),
            [](Selection &s) {
                // In a tick list, set moves the focus and anchor to c but leaves the ticks as {a}.
                s.set("c");
            },
            "c",
            {"a"},
            "c"},
    };
    for (const Case &c : cases) {
        check(c);
    }
}

TEST(ListSelection, ClicksAndToggles)
{
    const Case cases[] = {
        {"plain click",
            make(highlight, abcd, "a", {"a", "b"}, "a"),
            [](Selection &s) {
                s.click("c", false, false);
            },
            "c",
            {"c"},
            "c"},
        {"click outside the list does nothing",
            make(highlight, abcd, "a", {"a"}, "a"),
            [](Selection &s) {
                s.click("q", false, true);
            },
            "a",
            {"a"},
            "a"},
        {"shift wins over command",
            make(highlight, abcd, "a", {"a"}, "a"),
            [](Selection &s) {
                // The second argument is shift and the third command, as the case names read; with
                // both held, the range from anchor a to c is selected.
                s.click("c", true, true);
            },
            "c",
            {"a", "b", "c"},
            "a"},
        {"toggling the only highlighted row keeps it",
            make(highlight, abcd, "b", {"b"}, "b"),
            [](Selection &s) {
                // A highlight list keeps its focused row selected, so toggling off that last row
                // is refused.
                s.toggle("b");
            },
            "b",
            {"b"},
            "b"},
        {"toggling adds an unselected row",
            make(highlight, abcd, "a", {"a"}, "a"),
            [](Selection &s) {
                s.toggle("d");
            },
            "d",
            {"a", "d"},
            "d"},
        {"toggling off moves focus to the nearest selected row",
            make(highlight, abcd, "c", {"a", "c", "d"}, "c"),
            [](Selection &s) {
                // Removing c at index 2 leaves a at distance 2 and d at distance 1, so d takes the
                // focus and the anchor.
                s.toggle("c");
            },
            "d",
            {"a", "d"},
            "d"},
        {"a tie goes to the earlier row",
            make(highlight, {"a", "b", "c", "d", "e"}, "c", {"a", "c", "e"}, "c"),
            [](Selection &s) {
                // c at index 2 is two rows from both a and e, and the earlier row wins.
                s.toggle("c");
            },
            "a",
            {"a", "e"},
            "a"},
        {"toggling off with only stale companions leaves no focus",
            make(highlight, abc, "b", {"b", "zz"}, "b"),
            [](Selection &s) {
                // zz is not in rows, so no focus can be found: it stays selected while the focus
                // and anchor become absent.
                s.toggle("b");
            },
            {},
            {"zz"},
            {}},
        {"a tick list ticks",
            make(ticks, abcd, "a", {}, "a"),
            [](Selection &s) {
                s.toggle("c");
            },
            "c",
            {"c"},
            "c"},
        {"a tick list unticks",
            make(ticks, abcd, "a", {"c", "a"}, "a"),
            [](Selection &s) {
                // Unticking leaves the focus on c even though c is no longer ticked.
                s.toggle("c");
            },
            "c",
            {"a"},
            "c"},
    };
    for (const Case &c : cases) {
        check(c);
    }
}

TEST(ListSelection, SelectsAllNoneAndInverts)
{
    const auto notB = [](const std::string &row) {
        return row != "b";
    };
    const Case cases[] = {
        {"select all in a highlight list drops rows failing the predicate",
            make(highlight, abcd, "b", {"b"}, "b"),
            [&](Selection &s) {
                // b fails the predicate and drops out of the selection, yet the focus and anchor
                // stay on b.
                s.selectAll(notB);
            },
            "b",
            {"a", "c", "d"},
            "b"},
        {"select all in a tick list keeps ticks",
            make(ticks, abcd, {}, {"b", "zz"}, {}),
            [&](Selection &s) {
                // Ticks are only added: b stays though it fails the predicate, zz stays, and the
                // focus goes to the first row while the anchor stays absent.
                s.selectAll(notB);
            },
            "a",
            {"a", "b", "c", "d", "zz"},
            {}},
        {"select none in a highlight list keeps the focused row",
            make(highlight, abcd, "c", {"a", "c"}, "a"),
            [](Selection &s) {
                // The focused row stays selected and becomes the anchor, replacing a.
                s.selectNone();
            },
            "c",
            {"c"},
            "c"},
        {"select none without focus empties the highlight",
            make(highlight, abcd, {}, {"a"}, "a"),
            [](Selection &s) {
                s.selectNone();
            },
            {},
            {},
            {}},
        {"select none in a tick list empties the ticks",
            make(ticks, abcd, "b", {"a", "b"}, "a"),
            [](Selection &s) {
                // The ticks are emptied but the focus stays on b, and the anchor moves to b.
                s.selectNone();
            },
            "b",
            {},
            "b"},
        {"invert moves focus to the first selected row",
            make(highlight, abcd, "a", {"a", "zz"}, "a"),
            [](Selection &s) {
                // Only rows in the list are flipped, so zz stays. a is no longer selected, so the
                // focus and anchor go to the first selected row in list order, b.
                s.invert();
            },
            "b",
            {"b", "c", "d", "zz"},
            "b"},
        {"invert keeps a focus that stays selected",
            make(highlight, abcd, "c", {"a"}, "a"),
            [](Selection &s) {
                s.invert();
            },
            "c",
            {"b", "c", "d"},
            "c"},
        {"invert of everything leaves no focus",
            make(highlight, abc, "a", {"a", "b", "c"}, "a"),
            [](Selection &s) {
                s.invert();
            },
            {},
            {},
            {}},
        {"invert in a tick list keeps the focus",
            make(ticks, abc, "a", {"a"}, "c"),
            [](Selection &s) {
                // In a tick list the focus stays on a though a is now unticked, and the anchor
                // moves from c to a.
                s.invert();
            },
            "a",
            {"b", "c"},
            "a"},
    };
    for (const Case &c : cases) {
        check(c);
    }
}

TEST(ListSelection, UpdateRepairsFocusAndSelection)
{
    // update takes the new rows, so each case lists them beside the expected state.
    struct UpdateCase {
        const char *name;
        Selection start;
        Rows rows;
        Maybe current;
        Set selected;
        Maybe anchor;
    };
    // A tick list keeps its ticks and anchor even for rows that left. A highlight list drops
    // selected rows that left; when the focus leaves, it restarts on the first row with that row
    // alone selected, dropping c even though c is still listed.
    const UpdateCase cases[] = {
        {"tick list keeps ticks of rows that left",
            make(ticks, abcd, "b", {"a", "d"}, "a"),
            {"b", "c"},
            "b",
            {"a", "d"},
            "a"},
        {"tick list refocuses on the first row", make(ticks, abcd, "d", {"d"}, "d"), {"b", "c"}, "b", {"d"}, "b"},
        {"highlight list drops rows that left",
            make(highlight, abcd, "b", {"a", "b"}, "a"),
            {"b", "c"},
            "b",
            {"b"},
            "a"},
        {"focus survives alone: it becomes the selection",
            make(highlight, abcd, "c", {"a"}, "a"),
            {"b", "c"},
            "c",
            {"c"},
            "a"},
        {"focus gone: first row", make(highlight, abcd, "d", {"c", "d"}, "c"), {"a", "b", "c"}, "a", {"a"}, "a"},
        {"empty list", make(highlight, abcd, "d", {"c", "d"}, "c"), {}, {}, {}, {}},
        {"empty tick list", make(ticks, abcd, "d", {"c"}, "c"), {}, {}, {"c"}, {}},
    };
    for (const UpdateCase &c : cases) {
        SCOPED_TRACE(c.name);
        Selection selection = c.start;
        selection.update(c.rows);
        EXPECT_EQ(selection.rows, c.rows);
        EXPECT_EQ(selection.current, c.current);
        EXPECT_EQ(selection.selected, c.selected);
        EXPECT_EQ(selection.anchor, c.anchor);
    }
}

TEST(ListSelection, IndexOrderedAndEquality)
{
    Selection selection = make(highlight, abcd, "c", {"d", "a", "zz"}, {});
    // index is the position of current in rows, and c is at 2; ordered lists the selected names
    // found in rows in list order, so zz is dropped and d follows a.
    EXPECT_EQ(selection.index(), 2u);
    EXPECT_EQ(selection.ordered(), (Rows{"a", "d"}));
    selection.current = "zz";
    // A current not found in rows gives no index.
    EXPECT_EQ(selection.index(), std::nullopt);
    // Equality covers kind as well as the four fields, and a fresh selection has all of them
    // empty.
    EXPECT_EQ(Selection(ticks), make(ticks, {}, {}, {}, {}));
    EXPECT_NE(Selection(ticks), Selection(highlight));
    // the selected rows compare as a set, whatever their insertion order
    EXPECT_EQ(make(highlight, abc, {}, {"a", "b"}, {}), make(highlight, abc, {}, {"b", "a"}, {}));
}
