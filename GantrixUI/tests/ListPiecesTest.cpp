// Tests of SelectableList and BulkBar: arrows by layout, select all, Space, Return, Delete, repeats.
#include "GantrixUI/controls/ListPieces.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include "GantrixKit/Copy.h"
#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

/// A list widget of rows 0..n-1 with a host that owns its selection and counts what ran.
struct ListHost {
    // The comma expression makes sure the application exists before any later member is built.
    // Members are constructed in declaration order, so this must stay above widget, which cannot
    // be created without it.
    bool app = (SeamTestSupport::ensureApplication(), true);
    ListSelection<int> selection;
    // Set and cleared by focus events through its binding. No key handling touches it.
    bool focused = false;
    int returns = 0;
    int deletes = 0;
    int spaces = 0;
    // The list calls this through the lambda at 103 on every press, so a test may swap it after
    // construction and the new rule applies at once.
    std::function<bool(const int &)> tickable = [](const int &) {
        return true;
    };
    QWidget widget;
    // Kept so a test can reach the list directly, as with selectAll, without sending a key.
    SelectableListFilter<int> *filter = nullptr;

    // Builds rows 0..rows-1. With callbacks false, all three actions are handed over as empty
    // functions, so the list sees no Return, Delete or Space action at all.
    ListHost(ListLayout layout, int rows, ListSelectionKind kind = ListSelectionKind::highlight, bool callbacks = true)
        : selection(kind)
    {
        std::vector<int> all;
        for (int i = 0; i < rows; ++i) {
            all.push_back(i);
        }
        // Hands the full row list to the selection before the list widget is made, so the first
        // key already sees every row.
        selection.update(all);
        // Returns an empty function when callbacks is off, which the list treats as no action.
        // Otherwise it returns a function that bumps the named counter, which is a member, so the
        // counts land on this host.
        auto count = [callbacks](int &counter) -> std::function<void()> {
            if (!callbacks) {
                return {};
            }
            return [&counter] {
                ++counter;
            };
        };
        filter = selectableList<int>(
            &widget,
            Binding<ListSelection<int>>::to(selection),
            Binding<bool>::to(focused),
            [this](const int &row) {
                // Reads the member at call time rather than copying it, which is what lets later
                // reassignments take effect.
                return tickable(row);
            },
            count(returns),
            count(deletes),
            count(spaces),
            layout);
    }

    /// Sends the key; true when the list took it.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        // The empty text leaves the decision to the key code and modifiers. The repeat flag marks
        // an auto-repeat from a held key.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, {}, repeat);
        // A new QEvent starts out accepted. Clearing the flag means isAccepted afterwards reports
        // only whether the list took the key.
        event.setAccepted(false);
        // Delivery is synchronous, so the selection and counters are already updated when press
        // returns.
        QCoreApplication::sendEvent(&widget, &event);
        return event.isAccepted();
    }

    std::vector<int> ordered() const { return selection.ordered(); }
};

} // namespace

TEST(SelectableList, ArrowsFollowTheLayout)
{
    struct Case {
        const char *name;
        ListLayout layout;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
        int current;
        std::vector<int> selected;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Every case starts from 12 rows with row 5 current. For example, grid(4) Down gives 5+4=9 and
    // Left gives 4, while Ctrl-Down jumps to the last row, 11. Shift-Ctrl-Up extends from 5 back
    // to 0, selecting 0..5. grid(1) and grid(0) both move by one. A row ignores Up and a column
    // ignores Left.
    const Case cases[] = {
        {"row: up ignored", ListLayout::row(), Qt::Key_Up, none, false, 5, {5}},
        {"row: right", ListLayout::row(), Qt::Key_Right, none, true, 6, {6}},
        {"column: left ignored", ListLayout::column(), Qt::Key_Left, none, false, 5, {5}},
        {"column: down", ListLayout::column(), Qt::Key_Down, none, true, 6, {6}},
        {"grid 1: down by one", ListLayout::grid(1), Qt::Key_Down, none, true, 6, {6}},
        {"grid 0: up by one", ListLayout::grid(0), Qt::Key_Up, none, true, 4, {4}},
        {"grid 4: down by four", ListLayout::grid(4), Qt::Key_Down, none, true, 9, {9}},
        {"grid 4: left", ListLayout::grid(4), Qt::Key_Left, none, true, 4, {4}},
        {"ctrl-down: last", ListLayout::grid(4), Qt::Key_Down, Qt::ControlModifier, true, 11, {11}},
        {"shift-ctrl-up: extends to the first",
            ListLayout::grid(4),
            Qt::Key_Up,
            Qt::ShiftModifier | Qt::ControlModifier,
            true,
            0,
            {0, 1, 2, 3, 4, 5}},
        {"shift-down extends", ListLayout::column(), Qt::Key_Down, Qt::ShiftModifier, true, 6, {5, 6}},
        {"alt and super are not looked at",
            ListLayout::column(),
            Qt::Key_Down,
            Qt::AltModifier | Qt::MetaModifier,
            true,
            6,
            {6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host per case, so no selection carries over between cases.
        ListHost host(c.layout, 12);
        // Makes row 5 current; the unhandled cases show it is then the only selected row.
        host.selection.set(5);
        EXPECT_EQ(host.press(c.key, c.modifiers), c.handled);
        EXPECT_EQ(host.selection.current, c.current);
        EXPECT_EQ(host.ordered(), c.selected);
    }
}

TEST(SelectableList, SelectAllClearAndEscape)
{
    ListHost host(ListLayout::column(), 6);
    // With six rows, only 0, 2 and 4 may be selected, so select-all yields exactly those.
    host.tickable = [](const int &row) {
        return row % 2 == 0;
    };
    EXPECT_FALSE(host.press(Qt::Key_A)); // typing goes on
    EXPECT_TRUE(host.press(Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(host.ordered(), (std::vector<int>{0, 2, 4}));
    // Escape collapses the three-row selection to one row, here 0.
    EXPECT_TRUE(host.press(Qt::Key_Escape));
    EXPECT_EQ(host.ordered(), (std::vector<int>{0}));
    EXPECT_FALSE(host.press(Qt::Key_Escape)); // one row: left to the window
    host.press(Qt::Key_A, Qt::ControlModifier);
    // Shift added to Ctrl-A is still taken, and it drops back to the single row instead of
    // selecting all.
    EXPECT_TRUE(host.press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(host.ordered(), (std::vector<int>{0}));
    host.filter->list().selectAll();
    EXPECT_EQ(host.ordered(), (std::vector<int>{0, 2, 4}));
}

TEST(SelectableList, SpaceTicksOrReachesTheHost)
{
    {
        SCOPED_TRACE("ticks: a tickable row toggles");
        // In ticks mode Space toggles the current row, 0, and never calls the host's space action.
        ListHost host(ListLayout::column(), 4, ListSelectionKind::ticks);
        EXPECT_TRUE(host.press(Qt::Key_Space));
        EXPECT_EQ(host.ordered(), (std::vector<int>{0}));
        EXPECT_FALSE(host.press(Qt::Key_Space, Qt::NoModifier, true)); // held down: no repeats
        EXPECT_EQ(host.spaces, 0);
    }
    {
        SCOPED_TRACE("ticks: neither tickable nor ticked is handled and left alone");
        ListHost host(ListLayout::column(), 4, ListSelectionKind::ticks);
        // Space is still reported as handled when the current row can be neither ticked nor
        // unticked, so it does not fall through to other handlers.
        host.tickable = [](const int &) {
            return false;
        };
        EXPECT_TRUE(host.press(Qt::Key_Space));
        EXPECT_TRUE(host.ordered().empty());
        EXPECT_EQ(host.spaces, 0);
        // Written straight into the host's selection, bypassing the list, to show that unticking
        // ignores the tickable rule.
        host.selection.selected.insert(0); // ticked before, no longer tickable: can still be unticked
        EXPECT_TRUE(host.press(Qt::Key_Space));
        EXPECT_TRUE(host.ordered().empty());
    }
    {
        SCOPED_TRACE("highlight: the host's space");
        ListHost host(ListLayout::column(), 4);
        // In highlight mode Space goes to the host's action instead of ticking anything.
        EXPECT_TRUE(host.press(Qt::Key_Space));
        EXPECT_EQ(host.spaces, 1);
    }
    {
        SCOPED_TRACE("highlight without a space action: ignored");
        ListHost host(ListLayout::column(), 4, ListSelectionKind::highlight, false);
        EXPECT_FALSE(host.press(Qt::Key_Space));
    }
}

TEST(SelectableList, ReturnDeleteAndFocus)
{
    ListHost host(ListLayout::column(), 3);
    EXPECT_TRUE(host.press(Qt::Key_Return));
    EXPECT_TRUE(host.press(Qt::Key_Backspace));
    EXPECT_TRUE(host.press(Qt::Key_Delete));
    // Unlike Space, a repeated Backspace still runs delete. That gives three deletes from
    // Backspace, Delete and the repeat.
    EXPECT_TRUE(host.press(Qt::Key_Backspace, Qt::NoModifier, true));
    EXPECT_EQ(host.returns, 1);
    EXPECT_EQ(host.deletes, 3);
    ListHost quiet(ListLayout::column(), 3, ListSelectionKind::highlight, false);
    // Without actions, Return and Delete are left for others rather than swallowed.
    EXPECT_FALSE(quiet.press(Qt::Key_Return));
    EXPECT_FALSE(quiet.press(Qt::Key_Delete));

    // Focus events reach the same widget and drive the focused binding both ways.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(&host.widget, &in);
    EXPECT_TRUE(host.focused);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&host.widget, &out);
    EXPECT_FALSE(host.focused);
}

TEST(SelectableList, ClaimsOnlyKeysItUses)
{
    ListHost host(ListLayout::column(), 3);
    // Accepting a ShortcutOverride claims the key before window shortcuts see it; this helper
    // reports whether the list claimed it.
    auto overrides = [&host](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::ShortcutOverride, key, modifiers);
        event.setAccepted(false);
        QCoreApplication::sendEvent(&host.widget, &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(overrides(Qt::Key_A, Qt::ControlModifier));
    // Escape with a single selected row is not claimed, matching the key-press behaviour, so the
    // window's Escape shortcut still works.
    EXPECT_FALSE(overrides(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(host.returns, 0);
    EXPECT_TRUE(overrides(Qt::Key_Return, Qt::NoModifier));
    // Deciding whether to claim Return must not run the Return action; that only happens on the
    // real key press.
    EXPECT_EQ(host.returns, 0); // judging runs nothing
}

TEST(BulkBar, CountingAndSelectingForms)
{
    SeamTestSupport::ensureApplication();
    // Nothing ticked out of ten, with both callbacks given: both buttons appear, and Untick is
    // disabled because there is nothing to untick.
    std::unique_ptr<BulkBar> none(BulkBar::counting(
        0,
        10,
        std::nullopt,
        BulkBar::Untick::shown,
        [] {},
        [] {}));
    EXPECT_EQ(none->line(), "0 of 10 ticked");
    ASSERT_EQ(none->buttons().size(), 2);
    // Compared against the shared copy text rather than a literal, so wording changes there keep
    // this check in step.
    EXPECT_EQ(none->buttons()[0]->text().toStdString(), Copy::Ticks::tickAllShown());
    EXPECT_EQ(none->buttons()[1]->text().toStdString(), "Untick All Shown");
    EXPECT_FALSE(none->buttons()[1]->isEnabled());

    // With Untick::all and no first callback, only the Untick All button remains. The optional
    // size string is appended to the line after a comma.
    std::unique_ptr<BulkBar> some(BulkBar::counting(3, 10, std::string("1.2 MB"), BulkBar::Untick::all, {}, [] {}));
    EXPECT_EQ(some->line(), "3 of 10 ticked, 1.2 MB");
    ASSERT_EQ(some->buttons().size(), 1);
    EXPECT_EQ(some->buttons()[0]->text().toStdString(), "Untick All");
    EXPECT_TRUE(some->buttons()[0]->isEnabled());

    std::vector<std::string> ran;
    std::vector<BulkBar::Action> actions;
    for (const char *title : {"One", "Two", "Three", "Four", "Five"}) {
        actions.push_back({title, [&ran, title] {
                               ran.emplace_back(title);
                           }});
    }
    // Five actions are given but only three buttons appear. Clicking the third runs "Three", so
    // the buttons keep the actions' order.
    std::unique_ptr<BulkBar> selecting(BulkBar::selecting(2, actions));
    EXPECT_EQ(selecting->line(), "2 selected");
    ASSERT_EQ(selecting->buttons().size(), 3);
    selecting->buttons()[2]->click();
    EXPECT_EQ(ran, (std::vector<std::string>{"Three"}));
}

TEST(SelectableList, KeyCodesAndRepeats)
{
    struct Case {
        platform::MacKey key;
        bool repeat;
        std::optional<ListKey> expected;
    };
    // Delete and arrow or letter keys still map when repeated, while repeats of the other listed
    // keys give nothing. Code 999 still yields deleteKey from its text, so the text can decide
    // when the code does not.
    const Case cases[] = {
        {{51, "\b", 0}, false, ListKey::deleteKey},
        {{117, "", 0}, true, ListKey::deleteKey},
        {{999, "\x7f", 0}, false, ListKey::deleteKey},
        {{0, "a", 0}, true, ListKey::letterA},
        {{125, "", 0}, true, ListKey::down},
        {{49, " ", 0}, true, std::nullopt},
        {{36, "\r", 0}, true, std::nullopt},
        {{53, "\x1b", 0}, true, std::nullopt},
        {{76, "\x03", 0}, false, std::nullopt}, // keypad Enter is not Return here
        {{11, "b", 0}, false, std::nullopt},
    };
    for (const Case &c : cases) {
        // Traced by key code, which is what tells the rows of the table apart.
        SCOPED_TRACE(c.key.code);
        EXPECT_EQ(listKey(c.key, c.repeat), c.expected);
    }
}
