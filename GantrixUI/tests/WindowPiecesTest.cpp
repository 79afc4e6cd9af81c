// Tests of the window pieces: tool row overflow, OnScreen, MenuBarIconCard and RowIconButton.
#include "GantrixUI/glass/WindowPieces.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/settings/MenuBarIconCard.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "SeamTestSupport.h"

using namespace gantrix;

TEST(OverflowToolRow, FittingCount)
{
    // three tools of 60 (64 with spacing), one pinned of 50 (54), "More" of 70 (74)
    const std::vector<double> tools{60, 60, 60};
    const std::vector<double> pinned{50};
    // Each tool takes 60 + 4 = 64, the pinned one 50 + 4 = 54, and there are 8 more: 192 + 54 + 8
    // = 254.
    const double exact = 3 * 64 + 54 + 8;
    struct Case {
        const char *name;
        std::vector<double> tools;
        double width;
        int expected;
    };
    // At 254 all three tools and the pinned one fit, with no More. At 253 More (70 + 4 = 74) must
    // fit too: 54 + 8 + 74 = 136 leaves 117, room for one 64-wide tool but not two (128).
    const Case cases[] = {
        {"exactly the room: all fit", tools, exact, 3},
        {"one less: the last goes, More needs room too", tools, exact - 1, 1},
        {"a first tool too wide ends the count", {500, 10, 10}, 300, 0},
        {"no tools", {}, 100, 0},
        {"wide row", tools, 1000, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // More is 70 wide and the pinned list is the same in every case.
        EXPECT_EQ(OverflowToolRow::fittingCount(c.tools, pinned, 70, c.width), c.expected);
    }
    // A text width of 30.2 is rounded up to 31, and fixed amounts are added: 31 + 16 + 6 + 28 =
    // 81.
    EXPECT_EQ(OverflowToolRow::buttonWidth(30.2), 31 + 16 + 6 + 28);
}

TEST(OverflowToolRow, ShowsWhatFitsAndMovesTheRestIntoMore)
{
    SeamTestSupport::ensureApplication();
    std::vector<std::string> ran;
    // Builds a tool whose action appends its title to ran. The title is a string literal, so the
    // captured pointer stays valid.
    const auto tool = [&](const char *title) {
        return OverflowToolRow::Tool{QString::fromLatin1(title), "star", true, [&ran, title] {
                                         ran.push_back(title);
                                     }};
    };
    OverflowToolRow row({tool("Open"), tool("Copy"), tool("Delete")}, {tool("Done")});
    row.show();
    const double open = OverflowToolRow::buttonWidth(QStringLiteral("Open"));
    const double done = OverflowToolRow::buttonWidth(QStringLiteral("Done"));
    const double more = OverflowToolRow::buttonWidth(QStringLiteral("More"));
    // The width is exactly one tool, More and Done, each plus 4 of spacing, plus 8. Only "Open"
    // can show, and "Copy" and "Delete" go into More.
    row.resize(static_cast<int>(open + 4 + more + 4 + done + 4 + 8), 30);
    EXPECT_EQ(row.height(), 30);
    EXPECT_EQ(row.shownCount(), 1);
    ASSERT_NE(row.moreButton(), nullptr);
    // The More menu holds the hidden tools in their original order.
    ASSERT_EQ(row.moreMenu()->actions().size(), 2);
    EXPECT_EQ(row.moreMenu()->actions()[1]->text(), QStringLiteral("Delete"));
    // The More button's accessible description names the hidden tools joined by "and".
    EXPECT_EQ(row.moreButton()->accessibleDescription(), QStringLiteral("Copy and Delete"));
    // Triggering the first menu entry runs that tool's own action.
    row.moreMenu()->actions()[0]->trigger();
    EXPECT_EQ(ran, std::vector<std::string>{"Copy"});

    // At 2000 wide all three tools show, and the More button is removed altogether.
    row.resize(2000, 30);
    EXPECT_EQ(row.shownCount(), 3);
    EXPECT_EQ(row.moreButton(), nullptr);
}

TEST(OnScreen, ToldOncePerChangeAndFalseOnClose)
{
    SeamTestSupport::ensureApplication();
    QWidget window;
    auto *view = new QWidget(&window);
    std::vector<bool> told;
    onScreen(view, [&](bool visible) {
        told.push_back(visible);
    });
    window.show();
    // Showing the window does not call back at once; the visible state is reported later through
    // the event loop.
    EXPECT_TRUE(told.empty()) << "never told synchronously";
    ASSERT_TRUE(SeamTestSupport::waitUntil([&] {
        return !told.empty();
    }));
    EXPECT_EQ(told, std::vector<bool>{true});
    // Minimising, restoring and closing each may change the visible state.
    window.showMinimized();
    window.showNormal();
    window.close();
    // Events are processed so the notices still pending after close can arrive.
    QApplication::processEvents();
    ASSERT_FALSE(told.empty());
    EXPECT_FALSE(told.back());
    // Consecutive reports always differ, so a state is reported only when it changes.
    for (std::size_t i = 1; i < told.size(); ++i) {
        EXPECT_NE(told[i], told[i - 1]) << "only changes are told";
    }
}

TEST(MenuBarIconCard, QuitRowOnlyWhileHidden)
{
    SeamTestSupport::ensureApplication();
    int quits = 0;
    MenuBarIconCard card(QStringLiteral("Brantle"), true);
    MacCalls calls;
    calls.quit = [&] {
        ++quits;
    };
    // The card's quit goes through the call set placed on it, so the counter replaces the real
    // quit.
    ViewEnv::setMacCalls(&card, calls);
    card.show();
    // While the switch is on, the quit row stays hidden.
    EXPECT_FALSE(card.quitButton()->isVisibleTo(&card));
    std::vector<bool> asked;
    QObject::connect(&card, &MenuBarIconCard::toggled, [&](bool on) {
        asked.push_back(on);
    });
    // A click asks for the new value through toggled(false), but the switch keeps its checked
    // state until the host sets it.
    card.toggle()->click();
    EXPECT_EQ(asked, std::vector<bool>{false});
    EXPECT_TRUE(card.toggle()->isChecked()) << "the host owns the value";
    // Only after the host sets the value off does the quit row appear, titled with the name the
    // card was built with.
    card.setOn(false);
    EXPECT_TRUE(card.quitButton()->isVisibleTo(&card));
    EXPECT_EQ(card.quitButton()->text(), QStringLiteral("Quit Brantle"));
    card.quitButton()->click();
    EXPECT_EQ(quits, 1);
}

TEST(MenuBarIconCard, AClickOnTheDetailFlipsTheSwitch)
{
    SeamTestSupport::ensureApplication();
    MenuBarIconCard card(QStringLiteral("Brantle"), true);
    // Wiring toggled back to setOn makes the card act as a host would: each request is applied at
    // once.
    QObject::connect(&card, &MenuBarIconCard::toggled, &card, &MenuBarIconCard::setOn);
    card.resize(420, card.sizeHint().height());
    card.show();
    QLabel *detail = nullptr;
    // Finds the detail label as the one in the switch row whose text contains the name.
    for (QLabel *label : card.switchRow()->findChildren<QLabel *>()) {
        if (label->text().contains(QStringLiteral("Brantle"))) {
            detail = label;
        }
    }
    ASSERT_NE(detail, nullptr);
    // A click on the detail label asks to flip the switch. Through the wiring above, that turns it
    // off and shows the quit row.
    QTest::mouseClick(detail, Qt::LeftButton);
    EXPECT_FALSE(card.isOn());
    EXPECT_FALSE(card.toggle()->isChecked());
    EXPECT_TRUE(card.quitButton()->isVisibleTo(&card));
}

TEST(RowIconButton, LabelTooltipAndDisabled)
{
    SeamTestSupport::ensureApplication();
    int pressed = 0;
    // Built with false, the button starts disabled.
    RowIconButton remove("trash", QStringLiteral("Remove"), false, [&] {
        ++pressed;
    });
    EXPECT_EQ(remove.size(), QSize(24, 24));
    EXPECT_EQ(remove.toolTip(), QStringLiteral("Remove"));
    EXPECT_EQ(remove.accessibleName(), QStringLiteral("Remove"));
    // click() on a disabled button does nothing, so the action is not run.
    remove.click();
    EXPECT_EQ(pressed, 0);
    // Once enabled, a click runs the action exactly once.
    remove.setEnabled(true);
    remove.click();
    EXPECT_EQ(pressed, 1);
}
