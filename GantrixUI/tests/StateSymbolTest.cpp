// Tests of StateSymbol and Shimmer: sweeps, metrics, the check into done, fades and turning ring.
#include "GantrixUI/controls/StateSymbol.h"

#include <numbers>

#include <gtest/gtest.h>

#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/motion/MotionPieces.h"
#include "MotionTestSupport.h"
#include "SeamTestSupport.h"

using namespace gantrix;
using MotionTestSupport::at;
using MotionTestSupport::LiveMotion;
using SeamTestSupport::waitUntil;

// A sweep starts only when the trigger value differs from the last one. It never starts on first
// display.
TEST(Shimmer, SweepsOncePerChangeOfItsTrigger)
{
    SeamTestSupport::ensureApplication();
    const LiveMotion live;
    QWidget card;
    card.resize(200, 80);
    // Shimmer is a template over its trigger type. Here the trigger is an int starting at 1.
    auto *shimmer = new Shimmer<int>(1, &card);
    shimmer->resize(card.size());
    ASSERT_NE(shimmer->view(), nullptr);
    EXPECT_EQ(shimmer->view()->sweepAnimation(), nullptr) << "no sweep when first shown";
    EXPECT_EQ(shimmer->view()->locations(), ShimmerView::restingLocations);

    shimmer->setTrigger(1);
    EXPECT_EQ(shimmer->view()->sweepAnimation(), nullptr) << "the same value";

    // Changing the value from 1 to 2 starts a 0.45 s easeInOut sweep.
    shimmer->setTrigger(2);
    MotionAnimation *sweep = shimmer->view()->sweepAnimation();
    ASSERT_NE(sweep, nullptr);
    EXPECT_EQ(sweep->anim(), (Anim{Anim::Timed{0.45, MotionSpec::Curve::easeInOut()}}));
    // at() puts the animation at the given time in seconds, so the locations can be read at fixed
    // points.
    at(sweep, 0);
    EXPECT_EQ(shimmer->view()->locations(), ShimmerView::sweepStartLocations) << "from beyond the left edge";
    // At half the duration, 0.225 s, the middle gradient stop sits near 0.5, about the centre of
    // the band.
    at(sweep, 0.225);
    EXPECT_NEAR(shimmer->view()->locations()[1], 0.5, 0.01);
    // At the end of the sweep the locations are back at rest.
    at(sweep, 0.45);
    EXPECT_EQ(shimmer->view()->locations(), ShimmerView::restingLocations);

    // a change under reduced motion is used up, never replayed later
    ViewEnv::setReduceMotionOverride(&card, true);
    // This change happens under reduced motion and starts no sweep. Turning reduced motion back
    // off below does not start the sweep either.
    shimmer->setTrigger(3);
    EXPECT_EQ(shimmer->view()->sweepAnimation(), nullptr);
    ViewEnv::setReduceMotionOverride(&card, false);
    EXPECT_EQ(shimmer->view()->sweepAnimation(), nullptr);
}

TEST(Shimmer, DrawsNothingOffscreenAndLetsClicksThrough)
{
    SeamTestSupport::ensureApplication();
    QWidget card;
    card.resize(200, 80);
    // Any comparable type works as a trigger. A std::string is used here.
    auto *shimmer = new Shimmer<std::string>("a", &card);
    shimmer->resize(card.size());
    card.show();
    // childAt finds nothing at the centre, so the shimmer does not take mouse events that would
    // otherwise reach the card.
    EXPECT_EQ(card.childAt(100, 40), nullptr) << "clicks reach the card";
    // Offscreen, the shimmer drops its view and makes no new one even when its trigger changes.
    ViewEnv::setOffscreen(&card, true);
    EXPECT_EQ(shimmer->view(), nullptr);
    shimmer->setTrigger("b");
    EXPECT_EQ(shimmer->view(), nullptr);

    // resizing moves the band at once
    ViewEnv::setOffscreen(&card, false);
    // Once the card is back onscreen, resizing the shimmer resizes its view right away to 300 by
    // 90.
    shimmer->resize(300, 90);
    EXPECT_EQ(shimmer->view()->size(), QSize(300, 90));
}

TEST(StateSymbolMetrics, LinesDashesAndCountFonts)
{
    // The line width depends on the symbol size: 12 gives 1.5 and 24 gives 2.
    EXPECT_DOUBLE_EQ(StateSymbolMetrics::lineWidth(12), 1.5);
    EXPECT_DOUBLE_EQ(StateSymbolMetrics::lineWidth(24), 2);
    EXPECT_DOUBLE_EQ(StateSymbolMetrics::dashLength(24, 2), 22 * std::numbers::pi / 20);
    struct Case {
        std::int64_t count;
        double size;
    };
    // Counts of 9, −3 and 0 at size 20 all give the full font size of 10. Only the two-digit count
    // 10 below shrinks it to 8.
    for (const Case c : {Case{9, 10}, Case{-3, 10}, Case{0, 10}}) {
        SCOPED_TRACE(c.count);
        EXPECT_DOUBLE_EQ(StateSymbolMetrics::foundFontSize(c.count, 20), c.size);
    }
    EXPECT_DOUBLE_EQ(StateSymbolMetrics::foundFontSize(10, 20), 8);
    // found faces compare by their count, so 3 equals 3 and 3 differs from 4.
    EXPECT_EQ(StateFace::found(3), StateFace::found(3));
    EXPECT_NE(StateFace::found(3), StateFace::found(4));
    EXPECT_EQ(StateFace::needsAction().name(), "needsAction");
}

TEST(StateSymbol, DrawsTheCheckOnlyOnTheWayIntoDone)
{
    SeamTestSupport::ensureApplication();
    QWidget window;
    // The third argument is the ring's run time, as the TurningRing test reads back through
    // stopsAfter.
    auto *symbol = new StateSymbol(StateFace::done(), 24, 10, &window);
    // A symbol first shown as done starts with the still disc and no check animation.
    EXPECT_FALSE(symbol->drawDone()) << "first shown done: the still disc";
    EXPECT_EQ(symbol->check(), nullptr);

    // A working face carries a ring, which goes away when the face changes to done.
    symbol->setFace(StateFace::working());
    EXPECT_NE(symbol->ring(), nullptr);
    symbol->setFace(StateFace::done());
    EXPECT_TRUE(symbol->drawDone());
    EXPECT_NE(symbol->check(), nullptr);
    EXPECT_EQ(symbol->ring(), nullptr) << "the ring goes with its face";
    CheckDraw *drawn = symbol->check();
    symbol->setFace(StateFace::done());
    // Setting done again while already done keeps the same check object and starts no new drawing.
    EXPECT_EQ(symbol->check(), drawn) << "done to done draws nothing new";

    symbol->setFace(StateFace::off());
    EXPECT_FALSE(symbol->drawDone());
    symbol->setFace(StateFace::done());
    EXPECT_TRUE(symbol->drawDone()) << "drawn again after another face";

    // Going offscreen drops the check even though the face is still done.
    ViewEnv::setOffscreen(&window, true);
    EXPECT_EQ(symbol->check(), nullptr) << "offscreen done is always the still disc";
    symbol->setFace(StateFace::working());
    EXPECT_EQ(symbol->ring(), nullptr) << "offscreen the ring stands as a dashed outline";
}

TEST(StateSymbol, FaceChangesFadeShorterUnderReducedMotion)
{
    SeamTestSupport::ensureApplication();
    const LiveMotion live;
    QWidget window;
    auto *symbol = new StateSymbol(StateFace::waiting(), 24, 10, &window);
    // From waiting to found(2) the fade lasts 0.18 s with easeOut.
    symbol->setFace(StateFace::found(2));
    ASSERT_NE(symbol->faceFade(), nullptr);
    EXPECT_EQ(symbol->faceFade()->anim(), (Anim{Anim::Timed{0.18, MotionSpec::Curve::easeOut()}}));
    // Under reduced motion the fade is shorter, 0.15 s, and uses easeInOut.
    ViewEnv::setReduceMotionOverride(&window, true);
    symbol->setFace(StateFace::off());
    ASSERT_NE(symbol->faceFade(), nullptr);
    EXPECT_EQ(symbol->faceFade()->anim(), (Anim{Anim::Timed{0.15, MotionSpec::Curve::easeInOut()}}));
}

TEST(TurningRing, TurnsUntilItsTimeIsUpAndStandsUnderReducedMotion)
{
    SeamTestSupport::ensureApplication();
    // One turn takes 2.4 s and repeats without reversing.
    EXPECT_EQ(TurningRing::rotation().duration, 2.4);
    EXPECT_FALSE(TurningRing::rotation().autoreverses);
    QWidget window;
    // A run time of 0.05 s lets the ring finish during the test.
    auto *symbol = new StateSymbol(StateFace::working(), 24, 0.05, &window);
    window.show();
    ASSERT_NE(symbol->ring(), nullptr);
    LoopLayerView *loop = symbol->ring()->loopView();
    EXPECT_EQ(loop->stopsAfter(), 0.05);
    // The ring starts on its own once the window is shown. It then stops once its 0.05 s are up.
    ASSERT_TRUE(waitUntil([&] {
        return loop->isRunning();
    }));
    ASSERT_TRUE(waitUntil([&] {
        return loop->isExpired() && !loop->isRunning();
    })) << "stops by itself and stays drawn";
    // After stopping, the ring is still there to be drawn.
    EXPECT_NE(symbol->ring(), nullptr);

    // a new working face makes a new ring with a new time
    symbol->setFace(StateFace::waiting());
    ViewEnv::setReduceMotionOverride(&window, true);
    // Going back to working builds a fresh ring whose time is not yet used up.
    symbol->setFace(StateFace::working());
    ASSERT_NE(symbol->ring(), nullptr);
    EXPECT_FALSE(symbol->ring()->loopView()->isExpired());
    // Processing pending events gives the ring its chance to start. Under reduced motion it still
    // does not run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(symbol->ring()->loopView()->isRunning()) << "dashes without turning";
}
