// Tests of PanelMotion: fading and growing in, reduced motion, and hides racing shows.
#include "GantrixUI/motion/PanelMotion.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "GantrixUI/glass/MenuBarPanel.h"
#include "GantrixUI/motion/Motion.h"
#include "PanelFrames.h"
#include "SeamTestSupport.h"

using namespace gantrix;
using SeamTestSupport::waitUntil;

namespace
{

/// A panel with running animations (not the offscreen platform's end states) for one test.
struct Moving {
    // The comma expression creates the application before the panel member is built, because
    // members initialise in declaration order and a QWidget needs the application first.
    bool application = (SeamTestSupport::ensureApplication(), true);
    QWidget panel;
    PanelMotion motion;

    Moving()
    {
        // Animations run instead of jumping to their end for as long as this fixture lives; the
        // destructor resets the override.
        Motion::setStillOverride(false);
        panel.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        // At 200 by 100, the first test's numbers are easy to check: a 0.96 scale about the top
        // centre (100, 0) maps (0, 100) to (4, 96).
        panel.resize(200, 100);
    }
    ~Moving() { Motion::setStillOverride(std::nullopt); }

    // Dereferences the layer lookup, so call it only after a show has given the panel a layer.
    PanelLayer &layer() { return *PanelLayer::of(&panel, false); }
    MotionAnimation *animation(const char *key) { return layer().animation(key); }

    /// Lets the entrance finish.
    void settle()
    {
        // Moves the fade-in and the grow to their ends. Either one may be missing, for example the
        // grow under reduced motion, so each is checked before use.
        for (const char *key : {PanelLayer::fadeInKey, PanelLayer::growKey}) {
            if (MotionAnimation *running = animation(key)) {
                running->setCurrentTime(running->duration());
            }
        }
    }
};

/// The tray panel's glass window holding real children: a line of text and a solid block near its left edge, where
/// a scale about the top centre moves them most.
struct GlassPanel {
    // The application is created before the window member for the same reason as in Moving.
    bool application = (SeamTestSupport::ensureApplication(), true);
    MenuWindow window;
    PanelMotion motion;

    GlassPanel()
    {
        Motion::setStillOverride(false);
        auto *column = new QVBoxLayout(&window);
        // The margins and the fixed 120 by 60 block keep real children near the left edge, where a
        // scale about the top centre shifts them the most.
        column->setContentsMargins(16, 20, 16, 16);
        column->addWidget(new QLabel(QStringLiteral("Last links")));
        auto *block = new QWidget;
        block->setAutoFillBackground(true);
        QPalette solid = block->palette();
        solid.setColor(QPalette::Window, QColor(0x20, 0x60, 0xC0));
        block->setPalette(solid);
        block->setFixedSize(120, 60);
        column->addWidget(block);
        window.setFixedSize(300, 160);
    }
    ~GlassPanel() { Motion::setStillOverride(std::nullopt); }

    void hold(const char *key, int ms) { PanelFrames::hold(window, key, ms); }
};

/// Runs the event loop past `ms` milliseconds (no sleep: a timer ends the wait).
void runFor(int ms)
{
    bool done = false;
    // The single-shot timer sets the flag and waitUntil runs the event loop until it is set. A
    // failed ASSERT inside this void helper returns only from the helper.
    QTimer::singleShot(ms, [&] {
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] {
        return done;
    }));
}

} // namespace

TEST(PanelMotion, AFirstShowFadesInFromNothingAndGrowsFromItsAnchor)
{
    Moving m;
    // The arguments are the panel, two flags, a scale of 0.96 and an anchor at the top centre. The
    // first show makes generation 1 and starts the opacity at 0, and the fade-in lasts 180 ms.
    m.motion.show(&m.panel, false, false, 0.96, QPointF(0.5, 0));
    EXPECT_EQ(m.motion.generation(), 1);
    EXPECT_TRUE(m.panel.isVisible());
    ASSERT_NE(m.animation(PanelLayer::fadeInKey), nullptr);
    ASSERT_NE(m.animation(PanelLayer::growKey), nullptr);
    EXPECT_NEAR(m.layer().presentationOpacity(), 0, 1e-9);
    EXPECT_EQ(m.animation(PanelLayer::fadeInKey)->duration(), 180);
    EXPECT_EQ(m.animation(PanelLayer::growKey)->anim(), Motion::grow());

    // the top centre keeps its place while the rest is scaled
    const QTransform start = m.layer().transform();
    // The anchor (0.5 of the 200 width, top) stays in place. (0, 100) moves 4% of the way toward
    // it: x is 100 − 0.96·100 = 4 and y is 0.96·100 = 96.
    EXPECT_EQ(start.map(QPointF(100, 0)), QPointF(100, 0));
    EXPECT_NEAR(start.map(QPointF(0, 100)).x(), 4, 1e-9);
    EXPECT_NEAR(start.map(QPointF(0, 100)).y(), 96, 1e-9);

    m.settle();
    // Once settled, the transform is the identity, the opacity is 1 and the fade-in is removed
    // from the layer.
    EXPECT_EQ(m.layer().transform(), QTransform());
    EXPECT_DOUBLE_EQ(m.layer().presentationOpacity(), 1);
    EXPECT_FALSE(m.layer().has(PanelLayer::fadeInKey));

    // Showing a panel that is already fully shown starts neither animation.
    m.motion.show(&m.panel, false, false, 0.96, QPointF(0.5, 0));
    EXPECT_FALSE(m.layer().has(PanelLayer::fadeInKey)) << "a fully shown panel does not move";
    EXPECT_FALSE(m.layer().has(PanelLayer::growKey));
}

TEST(PanelMotion, ReducedMotionFadesBrieflyWithoutGrowing)
{
    Moving m;
    // With both flags set, the panel only fades, for 100 ms, and no grow is added.
    m.motion.show(&m.panel, true, true, 0.92, QPointF(0.5, 0.5));
    ASSERT_NE(m.animation(PanelLayer::fadeInKey), nullptr);
    EXPECT_EQ(m.animation(PanelLayer::fadeInKey)->duration(), 100);
    EXPECT_FALSE(m.layer().has(PanelLayer::growKey));
}

TEST(PanelMotion, AShowDuringTheFadeOutCancelsTheOrderOut)
{
    Moving m;
    m.motion.show(&m.panel, false, false, 0.96, QPointF(0.5, 0));
    m.settle();
    // Hiding a settled panel starts the fade-out. Pausing it at 100 ms gives an opacity strictly
    // between 0.1 and 1, which the next show must start from.
    m.motion.hide(&m.panel, false);
    ASSERT_NE(m.animation(PanelLayer::fadeOutKey), nullptr);
    m.animation(PanelLayer::fadeOutKey)->pause();
    m.animation(PanelLayer::fadeOutKey)->setCurrentTime(100);
    const double midway = m.layer().presentationOpacity();
    EXPECT_GT(midway, 0.1);
    EXPECT_LT(midway, 1);

    m.motion.show(&m.panel, false, false, 0.96, QPointF(0.5, 0));
    EXPECT_FALSE(m.layer().has(PanelLayer::fadeOutKey));
    EXPECT_NEAR(m.layer().presentationOpacity(), midway, 1e-9) << "it fades in from where it was";
    // Running the event loop for 300 ms lets the earlier hide's pending work fire, and the panel
    // must still be visible afterwards.
    runFor(300);
    EXPECT_TRUE(m.panel.isVisible()) << "the old hide's timer does nothing";
}

TEST(PanelMotion, OnlyTheLastHideOrdersThePanelOut)
{
    Moving m;
    m.motion.show(&m.panel, false, false, 0.96, QPointF(0.5, 0));
    m.settle();
    m.motion.hide(&m.panel, false);
    EXPECT_TRUE(m.panel.isVisible()) << "the fade runs first";
    EXPECT_TRUE(m.panel.isVisible());
    // One show and two hides bring generation to 3. The panel must still disappear, and afterwards
    // the fade-out is cleared and alpha is back at 1, so the next show starts from rest.
    m.motion.hide(&m.panel, false);
    EXPECT_EQ(m.motion.generation(), 3);
    ASSERT_TRUE(waitUntil([&] {
        return !m.panel.isVisible();
    }));
    EXPECT_FALSE(m.layer().has(PanelLayer::fadeOutKey)) << "the next show starts from the resting opacity";
    EXPECT_DOUBLE_EQ(m.layer().alpha(), 1);
}

TEST(PanelMotion, HidesAtOnceWhenToldOrWhenNotShown)
{
    Moving m;
    m.motion.show(&m.panel, false, false, 0.96, QPointF(0.5, 0));
    // An immediate hide removes the panel and its grow at once without starting a fade-out. Hiding
    // an already hidden panel starts nothing.
    m.motion.hide(&m.panel, true);
    EXPECT_FALSE(m.panel.isVisible());
    EXPECT_FALSE(m.layer().has(PanelLayer::growKey)) << "the grow goes at once";
    EXPECT_FALSE(m.layer().has(PanelLayer::fadeOutKey));

    m.motion.hide(&m.panel, false);
    EXPECT_FALSE(m.layer().has(PanelLayer::fadeOutKey)) << "a hidden panel has nothing to fade";

    PanelMotion alone;
    // With a null panel, show and hide still each advance the generation, to 2.
    alone.show(nullptr, false, false, 0.96, QPointF());
    alone.hide(nullptr, false);
    EXPECT_EQ(alone.generation(), 2);
}

TEST(PanelMotion, AHideDuringTheGrowFadesFromTheCurrentOpacity)
{
    Moving m;
    m.motion.show(&m.panel, false, false, 0.96, QPointF(0.5, 0));
    m.animation(PanelLayer::fadeInKey)->pause();
    // The fade-in is held at 90 ms. The hide then removes both entrance animations, and its
    // fade-out at time 0 must start from that same opacity.
    m.animation(PanelLayer::fadeInKey)->setCurrentTime(90);
    const double now = m.layer().presentationOpacity();
    m.motion.hide(&m.panel, false);
    EXPECT_FALSE(m.layer().has(PanelLayer::growKey));
    EXPECT_FALSE(m.layer().has(PanelLayer::fadeInKey));
    m.animation(PanelLayer::fadeOutKey)->pause();
    m.animation(PanelLayer::fadeOutKey)->setCurrentTime(0);
    EXPECT_NEAR(m.layer().presentationOpacity(), now, 1e-9);
}

TEST(PanelMotion, ThePanelsWholeDrawingGrowsAndFadesOnceAsOne)
{
    // The window's opacity never reaches the screen here, as under Wayland: what is seen is what the panel paints.
    struct Case {
        const char *name;
        int growMs;
        int fadeInMs;
        int fadeOutMs; ///< negative: no exit
        std::vector<std::string> moving;
    };
    // Three moments are checked. In the first, the grow is at its first frame and the fade-in is
    // at 180 ms, its full length, so it finishes. In the second, both are 60 ms in. In the third,
    // the grow is held at 2000 ms, past its end, and the exit is 60 ms in.
    const Case cases[] = {
        {"the grow's first frame, the fade done", 0, 180, -1, {PanelLayer::growKey}},
        {"60 ms into the entrance", 60, 60, -1, {PanelLayer::growKey, PanelLayer::fadeInKey}},
        {"60 ms into the exit", 2000, 180, 60, {PanelLayer::fadeOutKey}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlassPanel p;
        // The glass window must have a translucent background, because the panel paints its own
        // fade.
        ASSERT_TRUE(p.window.testAttribute(Qt::WA_TranslucentBackground));
        p.motion.show(&p.window, false, false, 0.96, QPointF(0.5, 0));
        p.hold(PanelLayer::growKey, c.growMs);
        p.hold(PanelLayer::fadeInKey, c.fadeInMs);
        if (c.fadeOutMs >= 0) {
            p.motion.hide(&p.window, false);
            p.hold(PanelLayer::fadeOutKey, c.fadeOutMs);
        }
        const PanelLayer &layer = *PanelLayer::of(&p.window, false);
        for (const std::string &key : c.moving) {
            EXPECT_TRUE(layer.has(key)) << key << " runs";
        }
        EXPECT_TRUE(p.window.isVisible());
        // The window opacity stays at 1, so the only fade seen is the one the panel paints; an
        // empty report from drawnAsItsLayer means the frame matches its settled frame under the
        // layer's transform and opacity.
        EXPECT_DOUBLE_EQ(p.window.windowOpacity(), 1) << "the panel paints its one fade";
        EXPECT_EQ(PanelFrames::drawnAsItsLayer(p.window), "");
    }
}
