// Tests of the flow shell: sidebar tiles and selection, ActionBar keys and busy, DoneCard, WayBack.
#include "GantrixUI/flow/FlowShell.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/motion/Motion.h"
#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

/// Shows `widget` in an active window so that its window shortcuts answer keys.
void showActive(QWidget &widget)
{
    widget.show();
    QApplication::setActiveWindow(&widget);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
}

std::vector<FlowArea<int>> tenAreas()
{
    std::vector<FlowArea<int>> areas;
    for (int i = 0; i < 10; ++i) {
        areas.push_back({i * 10, "Area " + std::to_string(i), "folder", std::nullopt, std::nullopt, "", 0});
    }
    return areas;
}

} // namespace

TEST(AreaTileLook, BusyBarTextsAndValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Width {
        double fraction;
        double width;
    };
    for (const Width &c : {Width{1.7, 24}, Width{-0.5, 3}, Width{0, 3}, Width{0.5, 12}, Width{nan, 3}, Width{1, 24}}) {
        SCOPED_TRACE(c.fraction);
        EXPECT_DOUBLE_EQ(AreaTileLook::busyFillWidth(c.fraction), c.width);
    }
    struct Value {
        std::optional<AreaBusy> busy;
        std::optional<std::int64_t> count;
        std::string spoken;
        std::string expected;
    };
    const Value values[] = {
        {AreaBusy::fraction(0.42), 3, "3 files", "42% done, 3 files"},
        {AreaBusy::unknown(), std::nullopt, "3 files", "In progress"},
        {std::nullopt, 0, "none", ""},
        {std::nullopt, -1, "minus", ""},
        {std::nullopt, 2, "2 files", "2 files"},
        {AreaBusy::fraction(nan), std::nullopt, "", "In progress"},
        {AreaBusy::fraction(std::numeric_limits<double>::infinity()), std::nullopt, "", "In progress"},
    };
    for (const Value &c : values) {
        SCOPED_TRACE(c.expected);
        AreaTileLook look;
        look.busy = c.busy;
        look.count = c.count;
        look.countSpoken = c.spoken;
        EXPECT_EQ(look.accessibleValue(), c.expected);
    }
    EXPECT_NE(AreaBusy::fraction(nan), AreaBusy::fraction(nan));
    EXPECT_NE(AreaBusy::fraction(0.5), AreaBusy::unknown());
    EXPECT_EQ(AreaBusy::unknown(), AreaBusy::unknown());
}

TEST(AreaSidebar, ClicksAndCtrlDigitsSelect)
{
    SeamTestSupport::ensureApplication();
    int selection = -1;
    int writes = 0;
    Binding<int> binding{[&selection] {
                             return selection;
                         },
        [&selection, &writes](int id) {
            ++writes;
            selection = id;
        }};
    AreaSidebar<int> sidebar(tenAreas(), binding);
    sidebar.resize(72, 900);
    showActive(sidebar);
    for (const AreaTile *tile : sidebar.tiles()) {
        EXPECT_FALSE(tile->look().selected); // nothing matches -1
    }
    QTest::keyClick(&sidebar, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(selection, 0);
    QTest::keyClick(&sidebar, Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(selection, 80);
    EXPECT_TRUE(sidebar.tiles()[8]->look().selected);
    QTest::keyClick(&sidebar, Qt::Key_0, Qt::ControlModifier); // the tenth has no key
    EXPECT_EQ(selection, 80);
    QTest::mouseClick(sidebar.tiles()[9], Qt::LeftButton);
    EXPECT_EQ(selection, 90);
    const int before = writes;
    QTest::mouseClick(sidebar.tiles()[9], Qt::LeftButton); // selects again even when selected
    EXPECT_EQ(writes, before + 1);
    QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(sidebar.tiles()[9]);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->role(), QAccessible::Button);
    EXPECT_EQ(tile->text(QAccessible::Name), QStringLiteral("Area 9"));
    EXPECT_TRUE(tile->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(sidebar.tiles()[0])->state().selected);
}

TEST(AreaSidebar, TilesSayTheirBusyStateAndCount)
{
    SeamTestSupport::ensureApplication();
    int selection = 0;
    std::vector<FlowArea<int>> areas{{0, "Scan", "magnifyingglass", AreaBusy::fraction(0.42), 3, "3 files", 0},
        {1, "Trash", "trash", std::nullopt, 0, "no files", 0}};
    AreaSidebar<int> sidebar(areas, Binding<int>::to(selection));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sidebar.tiles()[0])->text(QAccessible::Value),
        QStringLiteral("42% done, 3 files"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sidebar.tiles()[1])->text(QAccessible::Value), QString());
}

TEST(AreaSidebar, ReportsTileFramesOnlyWithADockSpace)
{
    SeamTestSupport::ensureApplication();
    int selection = 0;
    QWidget window;
    window.resize(400, 600);
    std::vector<std::pair<int, QRectF>> frames;
    auto report = [&frames](const int &id, const QRectF &frame) {
        frames.emplace_back(id, frame);
    };
    auto *without = new AreaSidebar<int>(tenAreas(), Binding<int>::to(selection), nullptr, report, &window);
    auto *with = new AreaSidebar<int>(tenAreas(), Binding<int>::to(selection), &window, report, &window);
    without->setGeometry(0, 0, 72, 600);
    with->setGeometry(100, 0, 72, 600);
    window.show();
    QApplication::processEvents();
    ASSERT_FALSE(frames.empty());
    for (const auto &[id, frame] : frames) {
        EXPECT_GE(frame.left(), 100 + 16); // only the sidebar with a dock space reports
        EXPECT_EQ(frame.size(), QSizeF(40, 32));
    }
}

TEST(ActionBar, KeysFollowEnabledAndReturnKey)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        const char *name;
        bool enabled;
        bool returnKey;
        int afterReturn;
        int afterCtrlReturn;
    };
    const Case cases[] = {
        {"enabled with return", true, true, 1, 2},
        {"enabled without return", true, false, 0, 1},
        {"disabled", false, true, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        ActionBar bar({"3 items", "Run", c.enabled, c.returnKey, std::nullopt, std::nullopt, [&runs] {
                           ++runs;
                       }});
        showActive(bar);
        QTest::keyClick(&bar, Qt::Key_Return);
        EXPECT_EQ(runs, c.afterReturn);
        QTest::keyClick(&bar, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(runs, c.afterCtrlReturn);
        bar.mainButton()->click();
        EXPECT_EQ(runs, c.afterCtrlReturn + (c.enabled ? 1 : 0));
    }
}

TEST(ActionBar, BusyReplacesEverything)
{
    SeamTestSupport::ensureApplication();
    int runs = 0;
    ActionBar bar(
        {"line", "Run", true, true, ActionBar::Busy{"Working", 0.5, {}}, ActionBar::Note{"note", "hint", {}}, [&runs] {
             ++runs;
         }});
    showActive(bar);
    EXPECT_EQ(bar.mainButton(), nullptr);
    EXPECT_EQ(bar.findChild<QWidget *>(QStringLiteral("note")), nullptr);
    QTest::keyClick(&bar, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(&bar, Qt::Key_Return);
    EXPECT_EQ(runs, 0);

    ActionBar plainNote({"line", "Run", true, false, std::nullopt, ActionBar::Note{"note", "hint", {}}, {}});
    const auto *note = plainNote.findChild<QWidget *>(QStringLiteral("note"));
    ASSERT_NE(note, nullptr);
    EXPECT_NE(qobject_cast<const QLabel *>(note), nullptr);
    EXPECT_TRUE(note->accessibleDescription().isEmpty());
}

TEST(DoneCard, CopyTextAndHeaderCount)
{
    const std::vector<DoneCard::Skipped> two{{"a", "r1"}, {"b", "r2"}};
    EXPECT_EQ(DoneCard::copyText(two, std::nullopt), "a: r1\nb: r2");
    EXPECT_EQ(DoneCard::skippedCount(two, std::nullopt), 2);
    const DoneCard::SkippedAll all{40, [] {
                                       return std::string("everything");
                                   }};
    EXPECT_EQ(DoneCard::copyText(two, all), "everything");
    EXPECT_EQ(DoneCard::skippedCount(two, all), 40);
}

TEST(DoneCard, ShowsCountsCopiesAndGoesOn)
{
    SeamTestSupport::ensureApplication();
    int next = 0;
    DoneCard::Content content;
    content.value = 12;
    content.text = [](double value) {
        return std::to_string(static_cast<int>(std::lround(value))) + " files";
    };
    content.line = "Moved to the bin.";
    content.skipped = {{"a", "r1"}, {"b", "r2"}, {"c", "r3"}};
    content.skippedAll = DoneCard::SkippedAll{40, [] {
                                                  return std::string("all forty");
                                              }};
    content.pasteboard = QApplication::clipboard();
    content.next = {"Done", [&next] {
                        ++next;
                    }};
    DoneCard card(content);
    ViewEnv::setReduceMotionOverride(&card, true);
    showActive(card);
    EXPECT_EQ(card.shown(), 12); // reduced motion: the final value on the first frame
    const auto *header = card.findChild<QLabel *>(QStringLiteral("skippedHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), QStringLiteral("Skipped: 40"));
    card.findChild<QAbstractButton *>(QStringLiteral("copy"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("all forty"));
    QTest::keyClick(&card, Qt::Key_Escape);
    QTest::keyClick(&card, Qt::Key_Return);
    EXPECT_EQ(next, 2);

    DoneCard::Content empty = content;
    empty.skipped.clear();
    DoneCard bare(empty);
    EXPECT_EQ(bare.findChild<QWidget *>(QStringLiteral("skipped")), nullptr); // no list even with a total
}

TEST(WayBack, KeepsItsPlaceWithoutAnAction)
{
    SeamTestSupport::ensureApplication();
    int runs = 0;
    WayBack offered([&runs] {
        ++runs;
    });
    WayBack silent({});
    offered.show();
    silent.show();
    ASSERT_NE(offered.button(), nullptr);
    offered.button()->click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(silent.button(), nullptr);
    EXPECT_EQ(silent.sizeHint().height(), offered.sizeHint().height());
    for (const QWidget *child : silent.findChildren<QWidget *>()) {
        EXPECT_FALSE(child->isVisible());
    }
}
