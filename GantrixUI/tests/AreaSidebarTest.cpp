// Tests of the area sidebar: tile looks, selection by click and Ctrl+digit, what tiles say, tile frames.
#include "GantrixUI/flow/AreaSidebar.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/motion/MotionModifiers.h"
#include "GantrixUI/motion/MotionPieces.h"
#include "MotionTestSupport.h"
#include "SeamTestSupport.h"

using namespace gantrix;
using SeamTestSupport::showActive;

namespace
{

// Ids run 0, 10, …, 90 so that a selected id can't be mistaken for a tile's position. No area has
// a busy state or count, and each has 0 bumps.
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
    // The expected widths fit 24 times the fraction clamped to 0…1, but never under 3: 0.5 gives
    // 12, 0 and -0.5 give 3, 1.7 gives 24, and NaN gives 3, like 0.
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
    // A fraction reads as a percentage followed by the spoken count. An unknown or non-finite
    // fraction reads "In progress" and drops the count. With no busy state, a count of 0 or below
    // reads nothing even when spoken text is given, and a positive count reads its spoken text.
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
    // A NaN fraction never equals itself, as with NaN doubles; the one unknown state equals
    // itself.
    EXPECT_NE(AreaBusy::fraction(nan), AreaBusy::fraction(nan));
    EXPECT_NE(AreaBusy::fraction(0.5), AreaBusy::unknown());
    EXPECT_EQ(AreaBusy::unknown(), AreaBusy::unknown());
}

TEST(AreaSidebar, ClicksAndCtrlDigitsSelect)
{
    SeamTestSupport::ensureApplication();
    int selection = -1;
    int writes = 0;
    // The setter counts its writes, so the test can see a write even when the value stays the
    // same.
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
    // Ctrl+1 picks the first tile (id 0), and Ctrl+9 the ninth (id 80).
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
    // The tile reads as a button named by its area's title, and it carries the selected state.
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
    // A count of 0 reads nothing, even with "no files" as its spoken text.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sidebar.tiles()[1])->text(QAccessible::Value), QString());
}

TEST(AreaSidebar, UnknownProgressFlowsAndStandsStillUnderReducedMotion)
{
    SeamTestSupport::ensureApplication();
    const MotionTestSupport::LiveMotion live;
    // Each setting gets a fresh sidebar with a single unknown-progress tile, whose dashes have a
    // loop view.
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        int selection = 1;
        std::vector<FlowArea<int>> areas{{0, "Scan", "magnifyingglass", AreaBusy::unknown(), std::nullopt, "", 0}};
        AreaSidebar<int> sidebar(areas, Binding<int>::to(selection));
        ViewEnv::setReduceMotionOverride(&sidebar, reduced);
        sidebar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
        const FlowDashes *dashes = sidebar.tiles()[0]->dashes();
        ASSERT_NE(dashes, nullptr);
        ASSERT_NE(dashes->loopView(), nullptr);
        // Called only once the loop has a value.
        const auto phase = [&] {
            return PieceLoops::dashPhase(dashes->loopView()->value());
        };
        // Under reduced motion the loop neither runs nor has a value; otherwise the test waits for
        // a first value and then for the phase to change.
        if (reduced) {
            EXPECT_FALSE(dashes->loopView()->isRunning());
            EXPECT_EQ(dashes->loopView()->value(), std::nullopt) << "the dashes rest where they are drawn";
            continue;
        }
        ASSERT_TRUE(SeamTestSupport::waitUntil([&] {
            return dashes->loopView()->value().has_value();
        }));
        const double first = phase();
        EXPECT_TRUE(SeamTestSupport::waitUntil([&] {
            return phase() != first;
        })) << "the dashes move on with time";
    }
}

TEST(AreaSidebar, CountsRollAndIconsBumpWithTheKitsPieces)
{
    SeamTestSupport::ensureApplication();
    const MotionTestSupport::LiveMotion live;
    int selection = 0;
    std::vector<FlowArea<int>> areas{{0, "Scan", "magnifyingglass", std::nullopt, 12, "12 files", 0}};
    AreaSidebar<int> sidebar(areas, Binding<int>::to(selection));
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    AreaTile &tile = *sidebar.tiles()[0];
    ASSERT_NE(tile.count(), nullptr);
    EXPECT_EQ(tile.count()->text(), QStringLiteral("12"));
    // At first show, the badge shows 12 with no roll, and the icon's bump scale is 1.12 with no
    // pulse.
    EXPECT_EQ(tile.count()->roll(), nullptr) << "a badge shows its number without rolling to it";
    ASSERT_NE(tile.bump(), nullptr);
    EXPECT_DOUBLE_EQ(tile.bump()->scale(), 1.12);
    EXPECT_EQ(tile.bump()->pulse(), nullptr) << "no pulse when first shown";

    areas[0].count = 13;
    // Raising the count and the bumps together is what the test expects to start both the roll and
    // the pulse.
    areas[0].bumps = 1;
    // The same tile object is expected to survive apply, since the reference taken earlier is read
    // again afterwards.
    sidebar.apply(areas, Binding<int>::to(selection), nullptr, {});
    EXPECT_EQ(tile.count()->text(), QStringLiteral("13"));
    EXPECT_NE(tile.count()->roll(), nullptr) << "the count rolls to its new number";
    ASSERT_NE(tile.bump()->pulse(), nullptr) << "the icon pulses once";
    // the kit's bump: up towards 1.12 for 0.1 s, back for 0.25 s
    EXPECT_EQ(tile.bump()->pulse()->duration(), 350);

    areas[0].count = 0;
    sidebar.apply(areas, Binding<int>::to(selection), nullptr, {});
    // Dropping the count to 0 removes the badge entirely.
    EXPECT_EQ(tile.count(), nullptr) << "no badge below 1";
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
    // Both sidebars share one report callback; only the second has the window as its dock space.
    auto *without = new AreaSidebar<int>(tenAreas(), Binding<int>::to(selection), nullptr, report, &window);
    auto *with = new AreaSidebar<int>(tenAreas(), Binding<int>::to(selection), &window, report, &window);
    without->setGeometry(0, 0, 72, 600);
    with->setGeometry(100, 0, 72, 600);
    window.show();
    // Processing events lets the shown sidebars lay out and report their tile frames.
    QApplication::processEvents();
    ASSERT_FALSE(frames.empty());
    for (const auto &[id, frame] : frames) {
        // Every frame lies at or right of the second sidebar's x of 100 plus its 16 inset, so the
        // first sidebar reported nothing. Each tile frame is 40 by 32.
        EXPECT_GE(frame.left(), 100 + 16); // only the sidebar with a dock space reports
        EXPECT_EQ(frame.size(), QSizeF(40, 32));
    }
}
