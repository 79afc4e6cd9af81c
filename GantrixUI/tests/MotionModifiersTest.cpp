// Tests of the motion modifiers: Arrive stagger and fade, HoverLift, Bump and Grows.
#include "GantrixUI/motion/MotionModifiers.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QEvent>
#include <QWidget>

#include "GantrixUI/foundation/ViewEnv.h"
#include "MotionTestSupport.h"
#include "SeamTestSupport.h"

using namespace gantrix;
using MotionTestSupport::at;
using MotionTestSupport::LiveMotion;

TEST(Arrive, StaggersByIndexUpToSix)
{
    struct Case {
        int index;
        double delay;
    };
    // Each case pairs an index with its stagger, 0.03 s a step: index 3 gives 0.09 s and 6 gives
    // 0.18 s. Index 10 stays at 0.18 because the stagger stops growing after six, and index -2
    // gives 0. With the reduced flag set the delay is 0 for every index.
    for (const Case c : {Case{0, 0}, Case{3, 0.09}, Case{6, 0.18}, Case{10, 0.18}, Case{-2, 0}}) {
        SCOPED_TRACE(c.index);
        EXPECT_NEAR(Arrive::delay(c.index, false), c.delay, 1e-9);
        EXPECT_EQ(Arrive::delay(c.index, true), 0);
    }
}

TEST(Arrive, FadesAndSlidesInAfterItsStagger)
{
    SeamTestSupport::ensureApplication();
    const LiveMotion live;
    QWidget window;
    auto *item = new QWidget(&window);
    item->resize(100, 30);
    Arrive *arrive = View::arrive(item, 3);
    MotionState &effect = MotionState::of(item);
    // Before the window is shown, View::arrive has already set the item invisible and 8 px low, so
    // it never flashes at rest before its entrance.
    EXPECT_EQ(effect.opacity, 0);
    EXPECT_EQ(effect.offsetY, 8);
    window.show();
    // The entrance starts only when the window is shown, and the animation exists from then on.
    EXPECT_TRUE(arrive->shown());
    QAbstractAnimation *animation = arrive->animation();
    ASSERT_NE(animation, nullptr);
    // The total is in milliseconds: index 3's 90 ms stagger followed by the 320 ms fade and slide.
    EXPECT_EQ(animation->totalDuration(), 90 + 320);
    // At 0.05 s the animation is still inside its 0.09 s delay, so nothing has moved yet.
    at(animation, 0.05);
    EXPECT_EQ(effect.opacity, 0) << "still waiting its turn";
    at(animation, 0.09 + 0.32);
    EXPECT_EQ(effect.opacity, 1);
    EXPECT_EQ(effect.offsetY, 0);
}

TEST(Arrive, ReducedMotionOnlyFadesAndOffscreenDrawsInPlace)
{
    SeamTestSupport::ensureApplication();
    const LiveMotion live;
    QWidget window;
    ViewEnv::setReduceMotionOverride(&window, true);
    auto *reduced = new QWidget(&window);
    Arrive *fading = View::arrive(reduced, 5);
    // Reduced motion drops the slide at once, so the item starts in place and only its opacity
    // changes.
    EXPECT_EQ(MotionState::of(reduced).offsetY, 0) << "no slide";
    window.show();
    ASSERT_NE(fading->animation(), nullptr);
    EXPECT_EQ(fading->animation()->totalDuration(), 150) << "no stagger, 0.15 s";

    QWidget offscreen;
    ViewEnv::setOffscreen(&offscreen, true);
    auto *still = new QWidget(&offscreen);
    Arrive *placed = View::arrive(still, 2);
    offscreen.show();
    // An offscreen arrival never plays. No animation is built and the item is left fully opaque in
    // place, so a still picture shows it finished.
    EXPECT_FALSE(placed->shown());
    EXPECT_EQ(placed->animation(), nullptr);
    EXPECT_EQ(MotionState::of(still).opacity, 1);
    EXPECT_EQ(MotionState::of(still).offsetY, 0);
}

TEST(HoverLift, LiftsAndBrightensAndOnlyBrightensUnderReducedMotion)
{
    SeamTestSupport::ensureApplication();
    const LiveMotion live;
    QWidget window;
    auto *card = new QWidget(&window);
    HoverLift *lift = View::hoverLift(card, 12);
    MotionState &effect = MotionState::of(card);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(card, &enter);
    EXPECT_TRUE(lift->hovering());
    ASSERT_NE(lift->animation(), nullptr);
    // Entering and leaving both use Motion::quick, and each at(..., 0.12) call runs it to its end.
    EXPECT_EQ(lift->animation()->anim(), Motion::quick());
    at(lift->animation(), 0.12);
    EXPECT_DOUBLE_EQ(effect.brighten, 0.05);
    EXPECT_DOUBLE_EQ(effect.hoverScale, 1.02);
    EXPECT_DOUBLE_EQ(effect.shadow.opacity, 0.18);
    EXPECT_DOUBLE_EQ(effect.shadow.radius, 10);
    EXPECT_DOUBLE_EQ(effect.shadow.y, 4);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card, &leave);
    ASSERT_NE(lift->animation(), nullptr);
    EXPECT_EQ(lift->animation()->anim(), Motion::quick()) << "leaving takes the same 0.12 s";
    at(lift->animation(), 0.12);
    EXPECT_DOUBLE_EQ(effect.hoverScale, 1);
    EXPECT_DOUBLE_EQ(effect.brighten, 0);

    // Once reduced motion is set on the window, setHovering(true) still animates brighten to 0.05,
    // while scale stays 1 and the shadow stays clear.
    ViewEnv::setReduceMotionOverride(&window, true);
    lift->setHovering(true);
    at(lift->animation(), 0.12);
    EXPECT_DOUBLE_EQ(effect.brighten, 0.05);
    EXPECT_DOUBLE_EQ(effect.hoverScale, 1);
    EXPECT_DOUBLE_EQ(effect.shadow.opacity, 0);
}

TEST(Bump, PulsesOncePerChangeAndNeverUnderReducedMotion)
{
    SeamTestSupport::ensureApplication();
    const LiveMotion live;
    // BumpCurve::value(scale, t) starts and ends at 1 over 0.35 s. The loop samples it every 5 ms
    // to find the swell, which for a scale of 1.15 must fall between 1.1 and 1.2.
    EXPECT_DOUBLE_EQ(BumpCurve::value(1.15, 0), 1);
    EXPECT_DOUBLE_EQ(BumpCurve::value(1.15, 0.35), 1);
    double peak = 1;
    for (double t = 0; t < 0.35; t += 0.005) {
        peak = std::max(peak, BumpCurve::value(1.15, t));
    }
    EXPECT_GT(peak, 1.1) << "swells to about the scale";
    EXPECT_LT(peak, 1.2);
    EXPECT_NEAR(BumpCurve::value(1.15, 0.34), 1, 0.03) << "back at rest by the end";

    QWidget window;
    auto *badge = new QWidget(&window);
    Bump<int> *bump = View::bump(badge, 1, 1.15);
    // The trigger given to View::bump is the starting value and does not pulse, and setting that
    // same value again does not either. Only a different value, 2 here, starts a pulse.
    EXPECT_EQ(bump->pulse(), nullptr) << "none when first shown";
    bump->setTrigger(1);
    EXPECT_EQ(bump->pulse(), nullptr);
    bump->setTrigger(2);
    ASSERT_NE(bump->pulse(), nullptr);
    at(bump->pulse(), 0.1);
    // The pulse writes bumpScale straight from BumpCurve, so the two agree at every time.
    EXPECT_NEAR(MotionState::of(badge).bumpScale, BumpCurve::value(1.15, 0.1), 1e-6);
    at(bump->pulse(), 0.35);
    EXPECT_EQ(MotionState::of(badge).bumpScale, 1);

    ViewEnv::setReduceMotionOverride(&window, true);
    bump->setTrigger(3);
    EXPECT_EQ(bump->pulse(), nullptr);
}

TEST(Grows, TheNewViewGrowsOutOfTheOldFrameOnlyWithMotion)
{
    SeamTestSupport::ensureApplication();
    const LiveMotion live;
    QWidget window;
    window.resize(400, 300);
    GrowSpace space;
    auto *thumb = new QWidget(&window);
    thumb->setGeometry(10, 10, 40, 40);
    auto *large = new QWidget(&window);
    large->setGeometry(100, 100, 200, 100);
    large->hide();
    // Both views share the key "photo" in one GrowSpace. When one is hidden and the other shown
    // inside space.animate, the newly shown view grows out of the hidden one's frame.
    View::grows(thumb, "photo", &space, true);
    Grows *grown = View::grows(large, "photo", &space, true);
    window.show();

    space.animate(Motion::spring(false), [&] {
        thumb->hide();
        large->show();
    });
    ASSERT_NE(grown->animation(), nullptr);
    at(grown->animation(), 0);
    const QRectF start = MotionState::of(large).growth.mapRect(QRectF(0, 0, 200, 100));
    // At time 0, growth maps large's 200x100 rect onto thumb's frame in large's coordinates.
    // Thumb's origin (10,10) minus large's (100,100) gives (-90,-90), and the size is thumb's
    // 40x40.
    EXPECT_EQ(start, QRectF(-90, -90, 40, 40)) << "drawn over the thumbnail's frame";
    // duration() is in milliseconds and at() takes seconds, hence the division by 1000.
    at(grown->animation(), grown->animation()->duration() / 1000.0);
    EXPECT_TRUE(MotionState::of(large).growth.isIdentity());

    // under reduced motion the views appear and disappear in place
    ViewEnv::setReduceMotionOverride(&window, true);
    space.animate(Motion::spring(true), [&] {
        large->hide();
        thumb->show();
    });
    // Under reduced motion the thumbnail shown back gets no growth transform at all.
    EXPECT_TRUE(MotionState::of(thumb).growth.isIdentity());
}
