// Tests of UndoLine: showing, announcing and expiry, undo, replaced notes, placement and Ctrl+Z.
#include "GantrixUI/controls/UndoLine.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include "GantrixUI/foundation/Announce.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "SeamTestSupport.h"

using namespace gantrix;
using namespace std::chrono_literals;

namespace
{

/// Records announcements instead of posting them.
struct Announcements {
    // Texts handed to Announce::observer, in order.
    std::vector<std::string> observed;
    // Texts handed to the poster hook, in order, so that nothing reaches the real poster.
    std::vector<std::string> posted;
    // The poster in place before the test, kept so that the destructor can put it back.
    Announce::Poster saved = Announce::poster();
    // Both hooks are replaced on construction, so any announcement made while this object lives is
    // recorded instead of posted.
    Announcements()
    {
        Announce::observer = [this](const std::string &text) {
            observed.push_back(text);
        };
        Announce::poster() = [this](QObject *, const std::string &text, int) {
            posted.push_back(text);
        };
    }
    // The observer is cleared and the saved poster restored, so later tests do not append to a
    // vector that no longer exists.
    ~Announcements()
    {
        Announce::observer = nullptr;
        Announce::poster() = saved;
    }
};

} // namespace

TEST(UndoLine, ShowsAnnouncesAndExpires)
{
    SeamTestSupport::ensureApplication();
    Announcements said;
    UndoNoteSlot slot;
    UndoLine host(new QWidget, &slot, true, false);
    host.resize(600, 400);
    // A 50 ms lifetime lets the expiry at the end of the test happen within waitUntil.
    host.setLifetime(50ms);
    // With no note in the slot, no line exists.
    EXPECT_EQ(host.line(), nullptr);
    // Setting a note builds the line at once. ASSERT stops the test here if it did not, because
    // the lines after it dereference the line.
    slot.set(UndoNote("Rule removed", [] {}));
    ASSERT_NE(host.line(), nullptr);
    // The note is announced exactly once, to both the poster and the observer, with the note's own
    // text.
    EXPECT_EQ(said.posted, std::vector<std::string>{"Rule removed"});
    EXPECT_EQ(said.observed, said.posted);
    // In a 600-wide host the line is capped at 420 wide.
    EXPECT_LE(host.line()->width(), 420);
    // the sentence starts 12 after the arrow's box
    host.line()->layout()->activate();
    const QLabel *const sentence = host.line()->findChild<QLabel *>();
    ASSERT_NE(sentence, nullptr);
    EXPECT_DOUBLE_EQ(sentence->x() - host.line()->glyphRect().right(), 12);
    QAccessibleInterface *const capsule = QAccessible::queryAccessibleInterface(host.line());
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->role(), QAccessible::Grouping);
    EXPECT_EQ(capsule->childCount(), 2); // the sentence and the Undo button
    // QRect::bottom() is top + height − 1, hence the + 1. The line's lower edge sits 16 above the
    // host's 400 bottom, at 384.
    EXPECT_EQ(host.line()->geometry().bottom() + 1, 400 - 16);
    // When its lifetime runs out the note is cleared from the slot, and the line goes with it.
    EXPECT_TRUE(SeamTestSupport::waitUntil([&] {
        return !slot.note().has_value();
    }));
    EXPECT_EQ(host.line(), nullptr);
}

TEST(UndoLine, ALineLeavingWithTheKeysGivesThemBackToWhereTheyCameFrom)
{
    SeamTestSupport::ensureApplication();
    Announcements said;
    UndoNoteSlot slot;
    auto *content = new QWidget;
    // the keys were on the second button: Qt alone would pass them on to the first, past the end of the chain
    auto *first = new QPushButton(QStringLiteral("First"), content);
    auto *field = new QPushButton(QStringLiteral("Before"), content);
    // The second button is moved down so the two sit apart; focus starts on this one.
    field->move(0, 40);
    UndoLine host(content, &slot, true, false);
    host.resize(600, 400);
    host.setLifetime(50ms);
    host.show();
    // hasFocus only reports true in the active window, so the host is made active before focus is
    // checked.
    QApplication::setActiveWindow(&host);
    field->setFocus();
    slot.set(UndoNote("Rule removed", [] {}));
    ASSERT_NE(host.line(), nullptr);
    // TabFocusReason makes the focus arrive as if tabbed into, the way a keyboard user would reach
    // the Undo button.
    host.line()->undoButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(host.line()->undoButton()->hasFocus());
    // the note goes while the line has the keys (its host cleared it)
    slot.set(std::nullopt);
    EXPECT_EQ(host.line(), nullptr);
    // not on to whatever follows the line in the window
    EXPECT_TRUE(field->hasFocus()) << (QApplication::focusWidget()
            ? qPrintable(QApplication::focusWidget()->objectName())
            : "none");
    // Focus must go back to the field it came from, and not to the first button that Qt's own
    // focus chain would pick.
    EXPECT_FALSE(first->hasFocus());
}

TEST(UndoLine, ALineStaysWhileItHasTheKeysAndGoesItsTimeAfterTheyLeft)
{
    SeamTestSupport::ensureApplication();
    Announcements said;
    UndoNoteSlot slot;
    auto *content = new QWidget;
    auto *field = new QPushButton(QStringLiteral("Before"), content);
    UndoLine host(content, &slot, true, false);
    host.resize(600, 400);
    // A 1 ms lifetime would end the note almost at once if the clock were running while the line
    // has focus.
    host.setLifetime(1ms);
    host.show();
    QApplication::setActiveWindow(&host);
    field->setFocus();
    slot.set(UndoNote("Rule removed", [] {}));
    ASSERT_NE(host.line(), nullptr);
    host.line()->undoButton()->setFocus(Qt::TabFocusReason);
    // no time runs out under the keys
    EXPECT_FALSE(host.clock().isRunning());
    // Once focus leaves the line the clock starts again, and the note then expires with focus left
    // on the field.
    field->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(host.clock().isRunning());
    EXPECT_TRUE(SeamTestSupport::waitUntil([&] {
        return host.line() == nullptr;
    }));
    EXPECT_FALSE(slot.note().has_value());
    EXPECT_TRUE(field->hasFocus());
}

TEST(UndoLine, UndoFromTheLineMovesTheKeysOnceToWhatItBringsBack)
{
    SeamTestSupport::ensureApplication();
    Announcements said;
    UndoNoteSlot slot;
    auto *content = new QWidget;
    auto *before = new QPushButton(QStringLiteral("Before"), content);
    auto *restored = new QPushButton(QStringLiteral("Restored"), content);
    restored->move(0, 40);
    UndoLine host(content, &slot, true, false);
    host.resize(600, 400);
    host.show();
    QApplication::setActiveWindow(&host);
    // Each round runs once with an undo that moves focus itself and once with an undo that does
    // not.
    for (const bool takes : {true, false}) {
        SCOPED_TRACE(takes);
        // Focus is put back on "Before" each round, because that is where the line must return
        // focus when the undo takes none.
        before->setFocus();
        // This undo moves focus to the restored button only in the round where it takes focus.
        slot.set(UndoNote("Rule removed", [&] {
            if (takes) {
                restored->setFocus(Qt::OtherFocusReason);
            }
        }));
        // Each round makes a new line, since the previous round's undo removed the line it had.
        QAbstractButton *undo = host.line()->undoButton();
        undo->setFocus(Qt::TabFocusReason);
        std::vector<std::pair<QWidget *, QWidget *>> moves;
        // Every focus change during the click is recorded as an (old, new) pair.
        const QMetaObject::Connection watch =
            QObject::connect(qApp, &QApplication::focusChanged, [&moves](QWidget *old, QWidget *now) {
                moves.emplace_back(old, now);
            });
        undo->click();
        // The connection is dropped right after the click, because the lambda refers to a vector
        // that ends with this round.
        QObject::disconnect(watch);
        // straight from the button to what the undo gave the keys, else back where they came from: never nowhere
        const std::vector<std::pair<QWidget *, QWidget *>> once{{undo, takes ? restored : before}};
        EXPECT_EQ(moves, once);
        EXPECT_EQ(host.line(), nullptr);
    }
}

TEST(UndoLine, UndoClearsFirstAndANoteSetByTheUndoStays)
{
    SeamTestSupport::ensureApplication();
    Announcements said;
    UndoNoteSlot slot;
    UndoLine host(new QWidget, &slot, true, true);
    bool clearedFirst = false;
    slot.set(UndoNote("Deleted", [&] {
        // The undo action sees an empty slot, so the note is cleared before the action runs.
        clearedFirst = !slot.note().has_value();
        // A note set from inside the undo stays in the slot, and the line shows its text instead
        // of vanishing.
        slot.set(UndoNote("Restored", [] {}));
    }));
    host.line()->undoButton()->click();
    EXPECT_TRUE(clearedFirst);
    ASSERT_TRUE(slot.note().has_value());
    EXPECT_EQ(slot.note()->text, "Restored");
    EXPECT_EQ(host.line()->text(), QStringLiteral("Restored"));
}

TEST(UndoLine, AReplacedNoteKeepsItsOwnTimeAndClearingCancelsTheClock)
{
    SeamTestSupport::ensureApplication();
    Announcements said;
    UndoNoteSlot slot;
    UndoLine host(new QWidget, &slot, false, false);
    host.setLifetime(10s);
    slot.set(UndoNote("A", [] {}));
    slot.set(UndoNote("B", [] {}));
    // Each note is announced even when it replaces one that is still showing.
    EXPECT_EQ(said.posted, (std::vector<std::string>{"A", "B"}));
    // The replacing note keeps a clock running with its own 10 s lifetime.
    EXPECT_TRUE(host.clock().isRunning());
    slot.set(std::nullopt);
    // Clearing the slot stops the clock, so no expiry fires later for a note that is gone.
    EXPECT_FALSE(host.clock().isRunning());
    EXPECT_EQ(host.line(), nullptr);
}

TEST(UndoLine, ALineStaysItsWholeLifetime)
{
    SeamTestSupport::ensureApplication();
    Announcements said;
    UndoNoteSlot slot;
    UndoLine host(new QWidget, &slot, false, false);
    host.setLifetime(1s);
    // a note set just past a whole second of the monotonic clock, where a timer allowed to end a little early rounds
    // its end down and takes the line away before its time
    const auto phase = [] {
        return std::chrono::steady_clock::now().time_since_epoch() % 1s;
    };
    // The test waits until that position lies between 5 and 30 ms, so the note is set just past a
    // whole second.
    while (phase() < 5ms || phase() >= 30ms) { }
    const auto set = std::chrono::steady_clock::now();
    slot.set(UndoNote("Rules reset", [] {}));
    ASSERT_TRUE(SeamTestSupport::waitUntil([&] {
        return !slot.note().has_value();
    }));
    // The note must have lasted at least its full second.
    EXPECT_GE(std::chrono::steady_clock::now() - set, 1s);
}

TEST(UndoLine, ReservedStripKeepsTheContentStill)
{
    SeamTestSupport::ensureApplication();
    Announcements said;
    UndoNoteSlot slot;
    auto *const content = new QWidget;
    UndoLine host(content, &slot, false, true);
    host.resize(500, 300);
    host.show();
    const QRect before = content->geometry();
    // The content is 240 high in the 300-high host, leaving 60 for the line's strip before any
    // note is shown.
    EXPECT_EQ(before.height(), 240);
    slot.set(UndoNote("Gone", [] {}));
    // Showing a note in that strip leaves the content's geometry unchanged.
    EXPECT_EQ(content->geometry(), before);
}

TEST(UndoLine, OffscreenDrawsButDoesNotAnnounce)
{
    SeamTestSupport::ensureApplication();
    Announcements said;
    UndoNoteSlot slot;
    UndoLine host(new QWidget, &slot, false, false);
    // The offscreen setting is placed on the host, so the line under it inherits it.
    ViewEnv::setOffscreen(&host, true);
    slot.set(UndoNote("Quiet", [] {}));
    // Even offscreen, the line is still built.
    EXPECT_NE(host.line(), nullptr);
    // No text reaches the observer or the poster while offscreen.
    EXPECT_TRUE(said.observed.empty());
    EXPECT_TRUE(said.posted.empty());
}

TEST(UndoLine, AFloatingLineLeavesTheContentItsHeight)
{
    SeamTestSupport::ensureApplication();
    UndoNoteSlot slot;
    auto *content = new QWidget;
    UndoLine host(content, &slot, true, false);
    host.resize(500, 400);
    host.show();
    const QRect before = content->geometry();
    // Here the content fills the whole host rectangle, with no room kept for the line.
    EXPECT_EQ(before, host.rect()) << "nothing is kept for the line";

    slot.set(UndoNote("Rule 3 deleted.", [] {}));
    // The layout is activated so the line has its final place before the geometries are compared.
    host.layout()->activate();
    ASSERT_NE(host.line(), nullptr);
    EXPECT_EQ(content->geometry(), before) << "the page is not shortened while a line shows";
    // The line lies inside the content's rectangle, drawn over it, not next to it.
    EXPECT_TRUE(content->geometry().contains(host.line()->geometry())) << "the line floats over it";
}

TEST(UndoLine, CtrlZUndoesOnlyWithCommandZAndANote)
{
    SeamTestSupport::ensureApplication();
    Announcements said;
    for (const bool commandZ : {false, true}) {
        SCOPED_TRACE(commandZ);
        // The slot and host are built fresh inside the loop, so each round starts with no note and
        // no earlier state.
        UndoNoteSlot slot;
        UndoLine host(new QWidget, &slot, commandZ, false);
        // Even with Command-Z enabled, the host takes no Ctrl+Z while it has no note.
        EXPECT_FALSE(host.takesCommandZ());
        int undone = 0;
        slot.set(UndoNote("x", [&undone] {
            ++undone;
        }));
        EXPECT_EQ(host.takesCommandZ(), commandZ);
        host.show();
        QApplication::setActiveWindow(&host);
        // Ctrl+Z goes to the active host window.
        QTest::keyClick(&host, Qt::Key_Z, Qt::ControlModifier);
        // The undo runs once and clears the note only when Command-Z is enabled; otherwise the
        // note stays.
        EXPECT_EQ(undone, commandZ ? 1 : 0);
        EXPECT_EQ(slot.note().has_value(), !commandZ);
    }
}
