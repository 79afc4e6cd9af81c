// Tests of PermissionStep: texts per grant, buttons and Return, following the monitor, accessibility.
#include "GantrixUI/flow/PermissionStep.h"

#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include "GantrixUI/foundation/PermissionMonitor.h"
#include "GantrixUI/motion/MotionPieces.h"
#include "GantrixUI/motion/MotionState.h"
#include "MotionTestSupport.h"
#include "SeamTestSupport.h"
#include "testsupport/FakeAccessibility.h"

using namespace gantrix;

namespace
{

// The product whose name fills the step's texts.
const Product brantle{"Brantle", "Quib"};

// The three flags set the grant, the presence of a reopen action and whether Return opens
// settings. open counts into opened when a counter is given, and reopen stays empty unless asked
// for, which hides its button.
PermissionStep::Content content(bool granted, bool withReopen, bool returnOpens, int *opened = nullptr)
{
    PermissionStep::Content c;
    c.permission = Permission::accessibility();
    c.product = brantle;
    c.title = "Let Brantle open links in place";
    c.why = "Brantle needs this to press the menu of the browser.";
    c.symbol = "hand.point.up.left.fill";
    c.granted = granted;
    c.open = [opened] {
        if (opened) {
            ++*opened;
        }
    };
    if (withReopen) {
        c.reopen = [] {};
    }
    c.returnOpens = returnOpens;
    return c;
}

} // namespace

TEST(PermissionStepTexts, FollowTheGrantAndThePermission)
{
    const std::string addAgain =
        "Switched on, but Brantle doesn't see it? Click Brantle in the list, click \u2212 under "
        "it, then click + and choose Brantle again.";
    // The waiting texts include the stuck hint and the reopen button, and the go-to step is built
    // from the first crumb.
    const PermissionStepTexts waiting = PermissionStepTexts::of(Permission::accessibility(), brantle, false, true);
    EXPECT_EQ(waiting.stepTurnOn, "Turn on Brantle in the list.");
    EXPECT_EQ(waiting.hintStuck, addAgain);
    EXPECT_EQ(waiting.status, "Waiting for the switch");
    EXPECT_EQ(waiting.reopenButton, "Quit and Reopen");
    EXPECT_EQ(waiting.stepGoTo, "Go to " + waiting.crumbs.front() + ".") << "the pane as this desktop words it";

    // Once granted, the stuck hint and the reopen button go away and the status reads as turned
    // on; the not-listed hint stays the same in both states.
    const PermissionStepTexts granted = PermissionStepTexts::of(Permission::accessibility(), brantle, true, true);
    EXPECT_EQ(granted.hintStuck, std::nullopt);
    EXPECT_EQ(granted.reopenButton, std::nullopt);
    EXPECT_EQ(granted.status, "Turned on");
    EXPECT_EQ(granted.hintNotListed, waiting.hintNotListed);

    // Screen recording is built with the last argument false and gets no reopen button. Its stuck
    // hint still mentions trying again, but not the remove-and-add wording.
    const PermissionStepTexts recording = PermissionStepTexts::of(Permission::screenRecording(), brantle, false, false);
    ASSERT_TRUE(recording.hintStuck);
    EXPECT_NE(recording.hintStuck->find("again"), std::string::npos);
    EXPECT_EQ(recording.hintStuck->find("choose Brantle again"), std::string::npos) << "screen recording: press again";
    EXPECT_EQ(recording.reopenButton, std::nullopt) << "no reopen action";

    // a pane of several names reads as one label joined with ", "
    const PermissionStepTexts camera = PermissionStepTexts::of(Permission::camera(), brantle, false, false);
    // A pane named by several crumbs reads as one label, the first two joined by ", ".
    ASSERT_GE(camera.crumbs.size(), 2U);
    EXPECT_EQ(camera.crumbsLabel, camera.crumbs[0] + ", " + camera.crumbs[1]);
    // No text in any of the four sets may contain either checked phrase.
    for (const PermissionStepTexts &texts : {waiting, granted, recording, camera}) {
        for (const std::string &text :
            {texts.stepGoTo, texts.hintNotListed, texts.hintStuck.value_or(""), texts.openButton}) {
            EXPECT_EQ(text.find("System Settings"), std::string::npos) << text;
            EXPECT_EQ(text.find("Mac"), std::string::npos) << text;
        }
    }
}

TEST(PermissionStep, WaitingOffersBothButtonsAndReturnOpens)
{
    SeamTestSupport::ensureApplication();
    int opened = 0;
    // The step runs open on Return only while waiting and returnOpens is set. Clicking the button
    // counts as well, so the count goes from 1 to 2.
    PermissionStep step(content(false, true, true, &opened));
    step.show();
    EXPECT_FALSE(step.reopenButton()->isHidden());
    EXPECT_TRUE(step.returnPressesOpen());
    EXPECT_NE(step.statusDot(), nullptr) << "the pulsing dot waits for the switch";
    EXPECT_EQ(step.openButton()->text().toStdString(), step.texts().openButton);
    step.activateWindow();
    // Key clicks reach the step only when its window is active; the ASSERT stops the test if the
    // platform never activates it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&step));
    QTest::keyClick(&step, Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    step.openButton()->click();
    EXPECT_EQ(opened, 2);

    step.setGranted(true);
    EXPECT_TRUE(step.reopenButton()->isHidden());
    EXPECT_FALSE(step.returnPressesOpen());
    EXPECT_EQ(step.statusDot(), nullptr);
    EXPECT_EQ(step.texts().status, "Turned on");
    QTest::keyClick(&step, Qt::Key_Return);
    // After the grant, the reopen button and the pulsing dot go away and Return no longer reaches
    // open.
    EXPECT_EQ(opened, 2) << "Return does nothing once granted";
}

TEST(PermissionStep, EveryPieceAChangeOfGrantShowsHidesOrRestylesMovesWithTheSpring)
{
    SeamTestSupport::ensureApplication();
    // Animations run instead of jumping to their end for the whole test.
    const MotionTestSupport::LiveMotion live;
    PermissionStep step(content(false, true, true));
    step.resize(640, 760);
    step.show();
    const QString stuck = QString::fromStdString(*step.texts().hintStuck);
    QLabel *hint = nullptr;
    QLabel *title = nullptr;
    // Finds the hint and the title by their text; if more than one label matches, the last one
    // found is kept.
    for (QLabel *label : step.findChildren<QLabel *>()) {
        hint = label->text() == stuck ? label : hint;
        title = label->text() == QString::fromStdString(step.content().title) ? label : title;
    }
    ASSERT_NE(hint, nullptr);
    ASSERT_NE(title, nullptr);
    // where the centred page stands: it moves as the hint's row opens or closes
    const QWidget *card = step.findChild<QWidget *>(QStringLiteral("steps"));
    ASSERT_NE(card, nullptr);
    // where the centred page stands and how high its card is
    const auto layoutAt = [title, card] {
        // the card's layout tells the page's, a request at a time
        for (int i = 0; i < 3; ++i) {
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        return std::pair{title->y(), card->height()};
    };
    const auto [titleBefore, cardBefore] = layoutAt();
    QWidget *reopen = step.reopenButton();
    QWidget *open = step.openButton();
    // A piece without motion state counts as fully shown, 1.0.
    const auto fade = [](QWidget *piece) {
        const MotionState *state = MotionState::find(piece);
        return state != nullptr ? state->fade : 1.0;
    };

    step.setGranted(true);
    MotionAnimation *change = step.grantChange();
    ASSERT_NE(change, nullptr);
    // The grant change uses the unreduced standard spring. At 0.06 s its progress p must be
    // strictly inside (0.05, 0.95), so the checks below see the change mid-way.
    EXPECT_EQ(change->anim(), Motion::standardSpring(false));
    MotionTestSupport::at(change, 0.06);
    const double p = change->at(0, 1);
    ASSERT_GT(p, 0.05);
    ASSERT_LT(p, 0.95);
    const auto [titleMoving, cardMoving] = layoutAt();
    // what the grant hides fades out where it stood, its text kept; what it restyles fades into its new look
    EXPECT_TRUE(reopen->isVisible());
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), stuck);
    // Pieces being hidden stay visible with their text and fade as 1 − p, while the open button's
    // restyle progress equals p.
    EXPECT_NEAR(fade(reopen), 1 - p, 1e-9);
    EXPECT_NEAR(fade(hint), 1 - p, 1e-9);
    ASSERT_NE(MotionState::find(open), nullptr);
    EXPECT_NEAR(MotionState::find(open)->restyled(), p, 1e-9) << "Open System Settings gives up its prominence";
    step.repaint();

    // At the end the hidden pieces are gone and the card is more than 20 shorter. Its height
    // mid-way was the straight blend at p, within 1.5, and the title moved lower step by step as
    // the shorter card was centred.
    change->setCurrentTime(change->duration());
    EXPECT_TRUE(reopen->isHidden());
    EXPECT_TRUE(hint->isHidden());
    // the card's height and the page's centring go with the spring, not in one step at either end
    const auto [titleAfter, cardAfter] = layoutAt();
    ASSERT_LT(cardAfter, cardBefore - 20) << "the hint's row is gone";
    EXPECT_NEAR(cardMoving, cardBefore + (cardAfter - cardBefore) * p, 1.5);
    EXPECT_GT(titleAfter, titleBefore) << "the shorter card is centred lower";
    EXPECT_GT(titleMoving, titleBefore);
    EXPECT_LT(titleMoving, titleAfter);
    // Once finished, every piece is either free of motion state or fully restyled, and fully
    // opaque.
    for (QWidget *piece : {reopen, static_cast<QWidget *>(hint), open}) {
        EXPECT_TRUE(MotionState::find(piece) == nullptr || MotionState::find(piece)->restyled() == 1);
        EXPECT_EQ(fade(piece), 1);
    }

    // and back: what comes again fades in from nothing
    step.setGranted(false);
    ASSERT_NE(step.grantChange(), nullptr);
    EXPECT_TRUE(reopen->isVisible());
    EXPECT_EQ(fade(reopen), 0);
    EXPECT_EQ(fade(hint), 0);
    EXPECT_EQ(layoutAt().second, cardAfter) << "the hint's row opens from nothing";
    MotionTestSupport::at(step.grantChange(), 0.06);
    EXPECT_GT(fade(reopen), 0);
    EXPECT_NEAR(fade(hint), fade(reopen), 1e-9);
    const double back = step.grantChange()->at(0, 1);
    EXPECT_NEAR(layoutAt().second, cardAfter + (cardBefore - cardAfter) * back, 1.5);
    step.grantChange()->setCurrentTime(step.grantChange()->duration());
    EXPECT_EQ(layoutAt(), std::pair(titleBefore, cardBefore));
}

TEST(PermissionStep, WithoutReturnOpensOrReopenTheyAreLeftOut)
{
    SeamTestSupport::ensureApplication();
    // Without a reopen action the button is hidden, and without returnOpens Return does not open.
    PermissionStep step(content(false, false, false));
    EXPECT_TRUE(step.reopenButton()->isHidden());
    EXPECT_FALSE(step.returnPressesOpen());
}

TEST(PermissionStep, ShowsOnlyWhatTheMonitorFinds)
{
    SeamTestSupport::ensureApplication();
    const SeamTestSupport::TempHome home;
    bool switchedOn = false;
    testsupport::FakeAccessibility access;
    // The monitor's check reads switchedOn. Following it overrides the content's granted true, and
    // a refresh after switching on reaches the step.
    PermissionMonitor monitor(Permission::accessibility(), access, [&] {
        return switchedOn;
    });
    PermissionStep step(content(true, true, true));
    step.follow(monitor);
    EXPECT_FALSE(step.granted()) << "the caller's claim gives way to the check";
    switchedOn = true;
    monitor.refresh();
    EXPECT_TRUE(step.granted());

    // without a check of its own it asks the Accessibility it was given, which does not trust this program
    PermissionMonitor live(Permission::accessibility(), access);
    // Following a second monitor replaces the first; this one uses the fake Accessibility's
    // default check, which reads missing here, so the step shows the waiting status.
    step.follow(live);
    EXPECT_FALSE(step.granted());
    EXPECT_EQ(step.texts().status, "Waiting for the switch");
}

TEST(PermissionStep, TitleIsAHeadingAndTheCrumbsReadAsOne)
{
    SeamTestSupport::ensureApplication();
    PermissionStep step(content(false, true, true));
    bool heading = false;
    bool crumbs = false;
    for (QWidget *child : step.findChildren<QWidget *>()) {
        // Walks every child's accessible interface. The heading must carry the title and some
        // static text must carry the joined crumbs label.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(child);
        if (!face) {
            continue;
        }
        if (face->role() == QAccessible::Heading) {
            heading = face->text(QAccessible::Name) == QStringLiteral("Let Brantle open links in place");
        }
        if (face->role() == QAccessible::StaticText
            && face->text(QAccessible::Name).toStdString() == step.texts().crumbsLabel) {
            crumbs = true;
        }
    }
    EXPECT_TRUE(heading);
    EXPECT_TRUE(crumbs);
}

TEST(PermissionStep, SpacesTheReasonAndLinesUpCrumbsAndStatus)
{
    SeamTestSupport::ensureApplication();
    PermissionStep::Content c = content(false, true, true);
    // three words each as wide as a line allows: three lines
    c.why = "Mmmmmmmm Mmmmmmmm Mmmmmmmm";
    PermissionStep step(c);
    step.resize(520, 560);
    step.show();
    const auto find = [&step](const QString &name) -> QWidget * {
        for (QWidget *child : step.findChildren<QWidget *>()) {
            const auto *label = qobject_cast<const QLabel *>(child);
            // Labels are matched by their text and other widgets by their accessible name.
            if ((label != nullptr && label->text() == name) || (label == nullptr && child->accessibleName() == name)) {
                return child;
            }
        }
        return nullptr;
    };

    // the reason's lines stand 2.5 points further apart than the font's own pitch
    auto *why = qobject_cast<QLabel *>(find(QString::fromStdString(c.why)));
    ASSERT_NE(why, nullptr);
    const QFontMetricsF metrics(why->font());
    // One word's width rounded up, plus 4, forces each word onto its own line. pitchOf takes three
    // lines minus one and halves the result; for example, lines of 20 give (60 − 20) / 2 = 20.
    const int narrow = static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("Mmmmmmmm")))) + 4;
    const auto pitchOf = [narrow](const QLabel &label) {
        return (label.heightForWidth(narrow) - label.heightForWidth(2000)) / 2.0;
    };
    // A plain label in the same font gives the font's own line pitch; the reason's pitch must be
    // 2.5 more, within 0.5.
    QLabel plain(why->text());
    plain.setFont(why->font());
    plain.setWordWrap(true);
    EXPECT_NEAR(pitchOf(*why), pitchOf(plain) + 2.5, 0.5);

    // the crumbs sit at the card's leading edge, 16 in, as wide as they draw
    QWidget *crumbs = find(QString::fromStdString(step.texts().crumbsLabel));
    ASSERT_NE(crumbs, nullptr);
    // The crumbs start 16 in from the card and are exactly as wide as their size hint.
    EXPECT_EQ(crumbs->x(), 16);
    EXPECT_EQ(crumbs->width(), crumbs->sizeHint().width());

    // the waiting row: the 8-point dot, then its text after the row's spacing of 8
    PulseDot *dot = step.statusDot();
    ASSERT_NE(dot, nullptr);
    QWidget *waiting = find(QString::fromStdString(step.texts().status));
    ASSERT_NE(waiting, nullptr);
    // In the step's coordinates, the status text starts 16 after the dot (an 8-point dot plus 8 of
    // spacing), and the dot itself sits at the layout's left margin.
    const QPoint dotAt = dot->mapTo(&step, QPoint(0, 0));
    EXPECT_EQ(dot->size(), QSize(8, 8));
    EXPECT_EQ(waiting->mapTo(&step, QPoint(0, 0)).x() - dotAt.x(), 8 + 8);
    EXPECT_EQ(dotAt.x(), step.layout()->contentsMargins().left()) << "the row starts at the page's edge";
}
