// Tests of TickTable: visible rows only, keys and clicks, binding, reloads and varying heights.
#include "GantrixUI/controls/TickTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

using Table = TickTable<int>;

/// A host's side of one table: the chosen row, what was ticked and opened, and how often content was built.
struct Host {
    // `chosen` stores the binding's value. `chosenWrites` counts setter calls, so a test can tell
    // a write back apart from none.
    std::optional<int> chosen;
    std::vector<int> ticked;
    std::vector<int> opened;
    int chosenWrites = 0;
    int builds = 0;

    // Builds rows with ids 0 to count-1, all of kind "plain" and height 20.
    Table spec(int count, std::optional<double> rowHeight = 20, bool selects = true)
    {
        std::vector<Table::Row> rows;
        for (int i = 0; i < count; ++i) {
            rows.push_back({i, QStringLiteral("plain"), 20});
        }
        return spec(std::move(rows), rowHeight, selects);
    }

    Table spec(std::vector<Table::Row> rows, std::optional<double> rowHeight, bool selects = true)
    {
        // The binding and callbacks capture `this`. The Host must outlive any table built from
        // this spec; Shown is declared after Host, so it is destroyed first.
        Binding<std::optional<int>> binding{[this] {
                                                return chosen;
                                            },
            [this](std::optional<int> id) {
                ++chosenWrites;
                chosen = id;
            }};
        return Table(
            std::move(rows),
            rowHeight,
            {},
            0,
            binding,
            selects,
            std::nullopt,
            [this](int id) {
                ticked.push_back(id);
            },
            [this](int id) {
                opened.push_back(id);
            },
            [this](int id, QWidget *previous) -> QWidget * {
                ++builds;
                auto *label = qobject_cast<QLabel *>(previous);
                if (!label) {
                    label = new QLabel;
                }
                label->setText(QString::number(id));
                return label;
            });
    }
};

struct Shown {
    std::unique_ptr<TickTableHost<int>> host;
    TickTableView *table = nullptr;

    // Creates the host widget from the spec, sizes it to 300x200 so row counts are predictable,
    // shows it, and keeps the inner table pointer.
    explicit Shown(const Table &spec)
    {
        SeamTestSupport::ensureApplication();
        host = std::make_unique<TickTableHost<int>>(spec);
        host->resize(300, 200);
        host->show();
        table = host->table();
    }
};

void key(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Qt::Key_Enter is the keypad key, so it is sent with KeypadModifier, as a real keypad press
    // would be.
    const bool keypad = key == Qt::Key_Enter;
    QKeyEvent event(QEvent::KeyPress, key, modifiers | (keypad ? Qt::KeypadModifier : Qt::NoModifier));
    QCoreApplication::sendEvent(target, &event);
}

void mouse(QWidget *viewport, QEvent::Type type, QPoint at)
{
    // The left button is both the changing button and the held one, as in a real press.
    QMouseEvent event(type,
        QPointF(at),
        viewport->mapToGlobal(QPointF(at)),
        Qt::LeftButton,
        Qt::LeftButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &event);
}

// Only rows that have a view right now are searched. A row without one gives an empty string.
QString shownText(TickTableView *table, int row)
{
    for (const auto &[index, cell] : table->availableRowViews()) {
        if (index == row) {
            return qobject_cast<QLabel *>(cell->content())->text();
        }
    }
    return {};
}

} // namespace

// With 20-high rows in a 200-high host, about ten rows show, so at most 11 views exist. A scroll
// value of 20 * 5000 puts row 5000 at the top. The cell count stays within 22, showing that cells
// are reused.
TEST(TickTable, OnlyVisibleRowsHaveViews)
{
    Host host;
    Shown shown(host.spec(10000));
    const auto views = shown.table->availableRowViews();
    ASSERT_FALSE(views.empty());
    EXPECT_LE(views.size(), 11U);
    EXPECT_EQ(views.front().first, 0);
    shown.table->verticalScrollBar()->setValue(20 * 5000);
    EXPECT_EQ(shown.table->availableRowViews().front().first, 5000);
    EXPECT_EQ(shownText(shown.table, 5000), QStringLiteral("5000"));
    // scrolling reuses the cells of the rows that left
    EXPECT_LE(shown.table->viewport()->findChildren<TickTableCell *>().size(), 22);
}

TEST(TickTable, ArrowKeysMoveAndWriteTheBinding)
{
    struct Case {
        const char *name;
        std::optional<int> start;
        Qt::Key key;
        std::optional<int> expected;
    };
    // Down and Up from no choice both pick row 0. Moves stop at row 0 and row 9, and the binding
    // is written each time.
    const Case cases[] = {
        {"down from nothing", std::nullopt, Qt::Key_Down, 0},
        {"up from nothing", std::nullopt, Qt::Key_Up, 0},
        {"down", 3, Qt::Key_Down, 4},
        {"up", 3, Qt::Key_Up, 2},
        {"up at the top", 0, Qt::Key_Up, 0},
        {"down at the end", 9, Qt::Key_Down, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.chosen = c.start;
        Shown shown(host.spec(10));
        EXPECT_EQ(shown.table->selectedRow(), c.start.value_or(-1));
        key(shown.table, c.key);
        EXPECT_EQ(host.chosen, c.expected);
        EXPECT_EQ(shown.table->selectedRow(), c.expected.value_or(-1));
    }
}

TEST(TickTable, ReturnEnterSpaceAndModifiers)
{
    Host host;
    host.chosen = 2;
    Shown shown(host.spec(10));
    // With row 2 chosen, Return, keypad Enter and Shift+Return each open it, and Space ticks it
    // once.
    key(shown.table, Qt::Key_Return);
    key(shown.table, Qt::Key_Enter);
    key(shown.table, Qt::Key_Return, Qt::ShiftModifier);
    key(shown.table, Qt::Key_Space);
    EXPECT_EQ(host.opened, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(host.ticked, (std::vector<int>{2}));
    // Ctrl, Alt and Super leave the keys to the table itself
    key(shown.table, Qt::Key_Down, Qt::ControlModifier);
    key(shown.table, Qt::Key_Return, Qt::AltModifier);
    key(shown.table, Qt::Key_Space, Qt::MetaModifier);
    EXPECT_EQ(host.chosen, 2);
    EXPECT_EQ(host.opened.size(), 3U);
    EXPECT_EQ(host.ticked.size(), 1U);
}

TEST(TickTable, EmptyRowsConsumeKeysAndDoNothing)
{
    Host host;
    Shown shown(host.spec(0));
    // With zero rows every key is still accepted, yet nothing is written, opened or ticked.
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Space}) {
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(shown.table, &event);
        EXPECT_TRUE(event.isAccepted());
    }
    EXPECT_EQ(host.chosenWrites, 0);
    EXPECT_TRUE(host.opened.empty());
    EXPECT_TRUE(host.ticked.empty());
}

TEST(TickTable, ClicksSelectAndDoubleClicksOpen)
{
    Host host;
    Shown shown(host.spec(10));
    QWidget *viewport = shown.table->viewport();
    // Rows are 20 high, so y = 45 falls in row 2 (40 to 60) and y = 65 falls in row 3. A press at
    // y = 5000 lies below the ten rows and writes nullopt.
    mouse(viewport, QEvent::MouseButtonPress, {10, 45});
    EXPECT_EQ(host.chosen, 2);
    mouse(viewport, QEvent::MouseButtonDblClick, {10, 65});
    EXPECT_EQ(host.opened, (std::vector<int>{3}));
    // below the last row: nothing opens, and the selection clears
    mouse(viewport, QEvent::MouseButtonPress, {10, 5000});
    EXPECT_EQ(host.chosen, std::nullopt);
}

TEST(TickTable, WithoutSelectingOnlyTheBindingSelects)
{
    Host host;
    // With selecting off, clicks and arrows write nothing. After apply, the shown row follows the
    // binding's 4, and Return, Space and a double click at y = 5 (row 0) still open and tick.
    Shown shown(host.spec(10, 20, false));
    mouse(shown.table->viewport(), QEvent::MouseButtonPress, {10, 45});
    key(shown.table, Qt::Key_Down);
    EXPECT_EQ(host.chosen, std::nullopt);
    EXPECT_EQ(shown.table->selectedRow(), -1);
    host.chosen = 4;
    shown.host->apply(host.spec(10, 20, false));
    EXPECT_EQ(shown.table->selectedRow(), 4);
    key(shown.table, Qt::Key_Return);
    key(shown.table, Qt::Key_Space);
    mouse(shown.table->viewport(), QEvent::MouseButtonDblClick, {10, 5});
    EXPECT_EQ(host.opened, (std::vector<int>{4, 0}));
    EXPECT_EQ(host.ticked, (std::vector<int>{4}));
}

TEST(TickTable, ChosenOutsideTheRowsClearsWithoutWritingBack)
{
    Host host;
    host.chosen = 3;
    Shown shown(host.spec(10));
    // 42 is not among ids 0 to 9. The table shows no selection and never writes the binding, which
    // keeps 42.
    host.chosen = 42;
    shown.host->apply(host.spec(10));
    EXPECT_EQ(shown.table->selectedRow(), -1);
    EXPECT_EQ(host.chosen, 42);
    EXPECT_EQ(host.chosenWrites, 0);
}

TEST(TickTable, RepeatedIdsAndScrollTargets)
{
    Host host;
    std::vector<Table::Row> rows;
    for (int i = 0; i < 100; ++i) {
        // Id 7 appears at row 7 and again at row 80. The selection lands on row 7.
        rows.push_back({i == 80 ? 7 : i, QStringLiteral("plain"), 20});
    }
    host.chosen = 7;
    Shown shown(host.spec(rows, 20));
    EXPECT_EQ(shown.table->selectedRow(), 7);

    Table later = host.spec(rows, 20);
    // A scroll target that is not among the rows is ignored. Once row id 150 exists, the same
    // target scrolls, but applying it unchanged again does not.
    later.scrollTo = 150; // not there yet: nothing scrolls
    shown.host->apply(later);
    EXPECT_EQ(shown.table->verticalScrollBar()->value(), 0);
    rows.push_back({150, QStringLiteral("plain"), 20});
    later = host.spec(rows, 20);
    later.scrollTo = 150;
    shown.host->apply(later);
    const int scrolled = shown.table->verticalScrollBar()->value();
    EXPECT_GT(scrolled, 0);
    // the same target given again does not scroll again
    shown.table->verticalScrollBar()->setValue(0);
    shown.host->apply(later);
    EXPECT_EQ(shown.table->verticalScrollBar()->value(), 0);
}

TEST(TickTable, ReloadsOnlyWhatTheHeightModeNeeds)
{
    {
        SCOPED_TRACE("fixed height, 10 to 12 rows");
        Host host;
        Shown shown(host.spec(10));
        // With a fixed height, growing from 10 to 12 rows records one note and no reload.
        const int reloads = shown.table->reloadCount();
        shown.host->apply(host.spec(12));
        EXPECT_EQ(shown.table->reloadCount(), reloads);
        EXPECT_EQ(shown.table->noteCount(), 1);
        EXPECT_EQ(shown.table->numberOfRows(), 12);
    }
    // Builds ten rows with ids 0 to 9, kind "a" and height 20. The row at `changed` instead gets
    // the given id, kind and height; -1 changes none.
    auto varying = [](int changed, double height, QString kind, int id) {
        std::vector<Table::Row> rows;
        for (int i = 0; i < 10; ++i) {
            rows.push_back(i == changed ? Table::Row{id, kind, height} : Table::Row{i, QStringLiteral("a"), 20});
        }
        return rows;
    };
    struct Case {
        const char *name;
        std::vector<Table::Row> rows;
        bool reloads;
    };
    const Case cases[] = {
        {"one height", varying(2, 30, QStringLiteral("a"), 2), true},
        {"one kind", varying(2, 20, QStringLiteral("b"), 2), true},
        {"only an id", varying(2, 20, QStringLiteral("a"), 99), false},
    };
    // With varying heights, a changed height or kind at row 2 causes one reload. A changed id
    // alone causes none, yet row 2 still shows the new id 99.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        Shown shown(host.spec(varying(-1, 20, {}, 0), std::nullopt));
        const int reloads = shown.table->reloadCount();
        shown.host->apply(host.spec(c.rows, std::nullopt));
        EXPECT_EQ(shown.table->reloadCount() - reloads, c.reloads ? 1 : 0);
        EXPECT_EQ(shownText(shown.table, 2), QString::number(c.rows[2].id));
    }
}

TEST(TickTable, AnUnchangedKeyKeepsTheOldRows)
{
    Host host;
    Table first = host.spec(5);
    // An equal rowsKey keeps the 5 rows already shown, even though the spec has 8. A new key takes
    // the new rows.
    first.rowsKey = 1;
    Shown shown(first);
    Table second = host.spec(8);
    second.rowsKey = 1;
    shown.host->apply(second);
    EXPECT_EQ(shown.table->numberOfRows(), 5);
    second.rowsKey = 2;
    shown.host->apply(second);
    EXPECT_EQ(shown.table->numberOfRows(), 8);
}

TEST(TickTable, VaryingHeightsPlaceRows)
{
    Host host;
    // With heights 10, 50 and 30, row 1 spans y 10 to 60, and y = 65 falls in row 2, which spans
    // 60 to 90.
    Shown shown(host.spec({{0, QStringLiteral("a"), 10}, {1, QStringLiteral("b"), 50}, {2, QStringLiteral("a"), 30}},
        std::nullopt));
    EXPECT_EQ(shown.table->rectOfRow(1), QRectF(0, 10, shown.table->viewport()->width(), 50));
    EXPECT_EQ(shown.table->rowAt(65), 2);
}

TEST(TickTable, TheScrollerShowsWhileTheRowsMoveAndHidesWhenTheyRest)
{
    Host host;
    Shown shown(host.spec(100));
    // Counts the table's scroll bars that are visible within the host.
    const auto scrollers = [&shown] {
        int visible = 0;
        for (QScrollBar *bar : shown.table->findChildren<QScrollBar *>()) {
            visible += bar->isVisibleTo(shown.host.get()) ? 1 : 0;
        }
        return visible;
    };
    // at rest no scroller shows, and none takes the rows' room
    EXPECT_EQ(scrollers(), 0);
    EXPECT_EQ(shown.table->viewport()->width(), shown.table->width());

    // the wheel over the rows scrolls them and brings the scroller
    QWheelEvent wheel(QPointF(50, 50),
        shown.table->viewport()->mapToGlobal(QPointF(50, 50)),
        QPoint(),
        QPoint(0, -120),
        Qt::NoButton,
        Qt::NoModifier,
        Qt::NoScrollPhase,
        false);
    QCoreApplication::sendEvent(shown.table->viewport(), &wheel);
    EXPECT_GT(shown.table->verticalScrollBar()->value(), 0);
    EXPECT_EQ(scrollers(), 1);

    shown.table->verticalScrollBar()->setValue(200);
    ASSERT_EQ(scrollers(), 1);
    // The scroller mirrors the vertical scroll value. It sits over the rows' right edge, so the
    // viewport keeps the table's full width, and setting its value scrolls the rows.
    QScrollBar *const scroller = shown.table->scroller();
    EXPECT_TRUE(scroller->isVisibleTo(shown.host.get()));
    EXPECT_EQ(scroller->value(), 200);
    EXPECT_EQ(scroller->geometry().right(), shown.table->viewport()->geometry().right()) << "over the rows' edge";
    EXPECT_EQ(shown.table->viewport()->width(), shown.table->width());
    // dragging it scrolls the rows
    scroller->setValue(400);
    EXPECT_EQ(shown.table->verticalScrollBar()->value(), 400);
    EXPECT_TRUE(SeamTestSupport::waitUntil([&] {
        return scrollers() == 0;
    })) << "hidden once the rows rest";

    // a list that fits never shows one
    Host small;
    // Three rows of 20 fit in the 200-high host, so the scroller stays hidden even after a scroll
    // value is set.
    Shown few(small.spec(3));
    few.table->verticalScrollBar()->setValue(10);
    EXPECT_FALSE(few.table->scroller()->isVisibleTo(few.host.get()));
}
