// Tests of the flow shell: ActionBar keys and busy, DoneCard, WayBack.
#include "GantrixUI/flow/FlowShell.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/motion/Motion.h"
#include "SeamTestSupport.h"

using namespace gantrix;
using SeamTestSupport::showActive;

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
    // Trace of "enabled without return": Return does nothing (0), Ctrl+Return runs (1), and the
    // click runs again (2 = 1 + 1); when disabled nothing runs at all.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        ActionBar bar({"3 items", "Run", c.enabled, c.returnKey, std::nullopt, std::nullopt, [&runs] {
                           ++runs;
                       }});
        // Shown and made active so the key clicks below are delivered to the bar.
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
    // While busy the bar has no main button and no note, and neither Return nor Ctrl+Return runs
    // the action.
    EXPECT_EQ(bar.mainButton(), nullptr);
    EXPECT_EQ(bar.findChild<QWidget *>(QStringLiteral("note")), nullptr);
    QTest::keyClick(&bar, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(&bar, Qt::Key_Return);
    EXPECT_EQ(runs, 0);

    // A note with a hint text but no action is expected as a plain QLabel with no accessible
    // description, so the hint is left unused here.
    ActionBar plainNote({"line", "Run", true, false, std::nullopt, ActionBar::Note{"note", "hint", {}}, {}});
    const auto *note = plainNote.findChild<QWidget *>(QStringLiteral("note"));
    ASSERT_NE(note, nullptr);
    EXPECT_NE(qobject_cast<const QLabel *>(note), nullptr);
    EXPECT_TRUE(note->accessibleDescription().isEmpty());
}

TEST(ActionBar, ALongLineOrNoteIsCutAndTheBarKeepsToItsFrame)
{
    SeamTestSupport::ensureApplication();
    const std::string longText = "18 items in 4 folders, 4.3 GB, of which 12 were opened this year and 6 have not "
                                 "been opened since they were made, and 3 more were skipped in the folders asked";
    struct Case {
        const char *name;
        std::string line;
        std::optional<ActionBar::Note> note;
        const char *cut; ///< the object name of the text that is cut
    };
    // The third case gives the note an action, so a note that is a link must be cut the same way
    // as plain text.
    const Case cases[] = {
        {"a long summary", longText, std::nullopt, "line"},
        {"a long note", "3 items", ActionBar::Note{longText, "", {}}, "note"},
        {"a long note that is a link", "3 items", ActionBar::Note{longText, "Shows them", [] {}}, "note"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActionBar bar({c.line, "Move to Bin", true, true, std::nullopt, c.note, [] {}});
        // The bar must be able to fit 560 wide however long its text, since the text is cut rather
        // than widening the bar.
        EXPECT_LE(bar.minimumSizeHint().width(), 560);
        bar.resize(560, 72);
        showActive(bar);
        EXPECT_EQ(bar.width(), 560);
        // the main button keeps its size and its place at the end, 18 in from the edge
        EXPECT_EQ(bar.mainButton()->width(), bar.mainButton()->sizeHint().width());
        // The button's right edge must sit at 560 − 18 = 542 whatever the text's length.
        EXPECT_EQ(bar.mainButton()->geometry().right() + 1, 560 - 18);
        // the long text stays on one line inside the room before the button
        const auto *text = bar.findChild<QWidget *>(QString::fromLatin1(c.cut));
        ASSERT_NE(text, nullptr);
        EXPECT_LT(text->width(), text->sizeHint().width());
        // The cut text must end at least 12 pixels before the button's left edge.
        EXPECT_LE(text->mapTo(&bar, QPoint(text->width(), 0)).x(), bar.mainButton()->x() - 12);
    }
    // a short line keeps its whole width
    ActionBar shortLine({"3 items", "Run", true, true, std::nullopt, ActionBar::Note{"1 skipped", "", {}}, [] {}});
    shortLine.resize(560, 72);
    showActive(shortLine);
    // Short texts must get at least their whole hinted width, so only texts that do not fit are
    // cut.
    for (const char *name : {"line", "note"}) {
        const auto *text = shortLine.findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(text, nullptr);
        EXPECT_GE(text->width(), text->sizeHint().width()) << name;
    }
}

TEST(DoneCard, CopyTextAndHeaderCount)
{
    const std::vector<DoneCard::Skipped> two{{"a", "r1"}, {"b", "r2"}};
    // Each skipped entry becomes one "name: reason" line, joined with newlines and no trailing
    // newline.
    EXPECT_EQ(DoneCard::copyText(two, std::nullopt), "a: r1\nb: r2");
    EXPECT_EQ(DoneCard::skippedCount(two, std::nullopt), 2);
    const DoneCard::SkippedAll all{40, [] {
                                       return std::string("everything");
                                   }};
    // When a SkippedAll is given, its text and total replace the listed entries: 40 and
    // "everything" win over the two listed items.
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
    // With reduced motion the shown count jumps straight to the final value, so shown() is 12 on
    // the first frame.
    ViewEnv::setReduceMotionOverride(&card, true);
    showActive(card);
    EXPECT_EQ(card.shown(), 12); // reduced motion: the final value on the first frame
    const auto *header = card.findChild<QLabel *>(QStringLiteral("skippedHeader"));
    ASSERT_NE(header, nullptr);
    // The header counts the SkippedAll total of 40, not the three listed entries.
    EXPECT_EQ(header->text(), SectionLabel::shown(QStringLiteral("Skipped: 40")));
    card.findChild<QAbstractButton *>(QStringLiteral("copy"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("all forty"));
    QTest::keyClick(&card, Qt::Key_Escape);
    QTest::keyClick(&card, Qt::Key_Return);
    // Escape and Return each run the next action, so two key presses give 2.
    EXPECT_EQ(next, 2);

    DoneCard::Content empty = content;
    empty.skipped.clear();
    DoneCard bare(empty);
    // With no listed entries no skipped list is built, even though a SkippedAll total of 40 is
    // still set.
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
    // Without an action there is no button, yet the height hint matches the offered one, so the
    // space is kept and every child stays hidden.
    EXPECT_EQ(silent.sizeHint().height(), offered.sizeHint().height());
    for (const QWidget *child : silent.findChildren<QWidget *>()) {
        EXPECT_FALSE(child->isVisible());
    }
}
