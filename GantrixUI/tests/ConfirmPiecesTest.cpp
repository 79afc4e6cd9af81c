// Tests of the confirm pieces: when to ask, Return and Escape, the scrim, wrapping, danger button.
#include "GantrixUI/flow/ConfirmPieces.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

// Sends synchronously to the target; whether the event was accepted is not checked.
void press(QWidget *target, Qt::Key key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

TEST(CountedConfirm, AsksOnlyForMoreThanOneItem)
{
    SeamTestSupport::ensureApplication();
    // Counts 0 and 1 run the action at once and leave nothing pending; from 2 upward the request
    // waits in pending and the action has not run.
    for (const std::int64_t count : {0, 1, 2, 3}) {
        SCOPED_TRACE(count);
        PendingConfirm pending;
        int runs = 0;
        CountedConfirm(count, "Delete", "line", "Delete", false, [&runs] {
            ++runs;
        }).ask(pending);
        EXPECT_EQ(pending.value().has_value(), count > 1);
        EXPECT_EQ(runs, count > 1 ? 0 : 1);
    }
}

TEST(ConfirmSheet, ConfirmClearsTheRequestBeforeRunningSoTheActionMayAskAgain)
{
    SeamTestSupport::ensureApplication();
    auto *const content = new QWidget;
    PendingConfirm pending;
    // The true flag keeps the sheet inside the host over an overlay, unlike the dialog form built
    // with false in the last test.
    ConfirmCount host(content, &pending, true);
    host.resize(600, 400);
    bool clearedFirst = false;
    CountedConfirm(3, "Remove 3 rules?", "They go for good.", "Remove", true, [&] {
        // Captured inside the action, this records whether pending was already empty when the
        // action began.
        clearedFirst = !pending.value().has_value();
        CountedConfirm(2, "Again?", "", "Remove", false, [] {}).ask(pending);
    }).ask(pending);
    ASSERT_NE(host.sheet(), nullptr);
    // The danger button confirms. The action then asks again, and the host has to show that second
    // request.
    host.sheet()->dangerButton()->click();
    EXPECT_TRUE(clearedFirst);
    ASSERT_TRUE(pending.value().has_value());
    EXPECT_EQ(pending.value()->title, "Again?");
    ASSERT_NE(host.sheet(), nullptr);
    EXPECT_EQ(host.sheet()->confirm().title, "Again?");
}

TEST(ConfirmSheet, ReturnConfirmsOnlyWhenAskedAndEscapeAlwaysCancels)
{
    SeamTestSupport::ensureApplication();
    for (const bool returnConfirms : {false, true}) {
        SCOPED_TRACE(returnConfirms);
        auto *const content = new QWidget;
        PendingConfirm pending;
        ConfirmCount host(content, &pending, true);
        int runs = 0;
        CountedConfirm(2, "t", "l", "Go", returnConfirms, [&runs] {
            ++runs;
        }).ask(pending);
        // With returnConfirms false, Return runs nothing and the request stays pending, so the
        // Escape branch below is taken.
        press(host.sheet(), Qt::Key_Return);
        EXPECT_EQ(runs, returnConfirms ? 1 : 0);
        EXPECT_EQ(pending.value().has_value(), !returnConfirms);
        if (pending.value()) {
            press(host.sheet(), Qt::Key_Escape);
            EXPECT_FALSE(pending.value().has_value());
            // Escape clears the request and the host drops its sheet.
            EXPECT_EQ(host.sheet(), nullptr);
        }
    }
}

TEST(ConfirmCount, ScrimSwallowsClicksWithoutDismissing)
{
    SeamTestSupport::ensureApplication();
    auto *const content = new QWidget;
    int contentClicks = 0;
    struct Counter : QObject {
        int *clicks;
        explicit Counter(int *c)
            : clicks(c)
        {
        }
        // Counts presses sent to content itself and returns false, so it never consumes an event.
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonPress) {
                ++*clicks;
            }
            return false;
        }
    } counter(&contentClicks);
    content->installEventFilter(&counter);
    PendingConfirm pending;
    ConfirmCount host(content, &pending, true);
    host.resize(600, 400);
    host.show();
    CountedConfirm(5, "t", "l", "Go", false, [] {}).ask(pending);
    ASSERT_NE(host.overlay(), nullptr);
    EXPECT_EQ(host.overlay()->geometry(), host.rect());
    // Whatever lies on top at 5,5 gets the press. If that were content, or if the press passed
    // through to it, the counter would rise above 0.
    QWidget *const hit = host.childAt(5, 5);
    ASSERT_NE(hit, nullptr);
    QMouseEvent down(QEvent::MouseButtonPress,
        QPointF(5, 5),
        host.mapToGlobal(QPointF(5, 5)),
        Qt::LeftButton,
        Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(hit, &down);
    EXPECT_EQ(contentClicks, 0);
    EXPECT_TRUE(pending.value().has_value());
    EXPECT_EQ(host.sheet()->width(), 380);
    QAccessibleInterface *const layer = QAccessible::queryAccessibleInterface(host.overlay());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->role(), QAccessible::Dialog);
    // The overlay is announced as a modal dialog named by the confirm's title.
    EXPECT_TRUE(layer->state().modal);
    EXPECT_EQ(layer->text(QAccessible::Name), QStringLiteral("t"));
}

TEST(ConfirmSheet, LongLineWrapsInsideTheFixedWidth)
{
    SeamTestSupport::ensureApplication();
    std::string words;
    // Sixty copies of "word " make 300 characters, which the fixed 380 width forces onto several
    // lines, pushing the height past 150.
    for (int i = 0; i < 60; ++i) {
        words += "word ";
    }
    ConfirmSheet sheet(CountedConfirm(2, "t", words, "Go", false, {}), {});
    sheet.adjustSize();
    EXPECT_EQ(sheet.width(), 380);
    EXPECT_GT(sheet.height(), 150);
}

TEST(DangerButton, OpacityAndScaleFollowTheState)
{
    // The first argument false gives 0.4 opacity and scale 1. With true, the second argument moves
    // opacity from 1.0 to 0.85 and scale from 0.97 to 1.0.
    EXPECT_DOUBLE_EQ(DangerButton::opacity(true, false), 1.0);
    EXPECT_DOUBLE_EQ(DangerButton::opacity(true, true), 0.85);
    EXPECT_DOUBLE_EQ(DangerButton::opacity(false, false), 0.4);
    EXPECT_DOUBLE_EQ(DangerButton::scale(true, false), 0.97);
    EXPECT_DOUBLE_EQ(DangerButton::scale(true, true), 1.0);
    EXPECT_DOUBLE_EQ(DangerButton::scale(false, false), 1.0);
}

TEST(ConfirmCount, SheetFormIsATitledDialogOfAFixedSizeAndItsCloseCancels)
{
    SeamTestSupport::ensureApplication();
    QWidget window;
    PendingConfirm pending;
    // Parented to window, so window deletes the host when the test ends.
    auto *const host = new ConfirmCount(new QWidget, &pending, false, &window);
    window.resize(500, 400);
    window.show();
    int runs = 0;
    std::string words;
    for (int i = 0; i < 40; ++i) {
        words += "word ";
    }
    CountedConfirm(4, "Delete 4 rules?", words, "Go", false, [&runs] {
        ++runs;
    }).ask(pending);
    ASSERT_NE(host->sheet(), nullptr);
    auto *const dialog = qobject_cast<QDialog *>(host->sheet()->window());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // a window of its own: titled by the desktop, of a size it keeps, the wrapped line inside it
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Delete 4 rules?"));
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Equal minimum and maximum fix the size, and the maximum height is at least the sheet's
    // heightForWidth(380), so the wrapped line fits.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_EQ(dialog->maximumWidth(), 380);
    EXPECT_GE(dialog->maximumHeight(), host->sheet()->heightForWidth(380));
    EXPECT_EQ(dialog->size(), dialog->maximumSize());
    // Return was not asked to confirm here, so the request stays pending.
    press(host->sheet(), Qt::Key_Return);
    EXPECT_TRUE(pending.value().has_value());
    // Rejecting the dialog, as its close does, cancels: pending is cleared, the action never runs
    // and the sheet is gone.
    dialog->reject();
    EXPECT_FALSE(pending.value().has_value());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(host->sheet(), nullptr);
}
