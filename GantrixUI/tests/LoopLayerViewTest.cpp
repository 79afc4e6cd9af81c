// Tests of LoopLayerView: running only while seen, reduced motion, time limits, clicks, redraws.
#include "GantrixUI/motion/LoopLayerView.h"

#include <gtest/gtest.h>

#include <QWindow>

#include "SeamTestSupport.h"

using namespace gantrix;
using SeamTestSupport::waitUntil;

namespace
{

const Loop pulse{0.9, MotionSpec::Curve::easeInOut(), true};

} // namespace

TEST(LoopLayerView, RunsOnlyWhileItsWindowCanBeSeen)
{
    SeamTestSupport::ensureApplication();
    LoopLayerView view(pulse, false);
    EXPECT_FALSE(view.isRunning()) << "not shown in any window";

    QWidget window;
    view.setParent(&window);
    EXPECT_FALSE(view.isRunning());
    window.show();
    ASSERT_TRUE(waitUntil([&] {
        return view.isRunning();
    }));

    window.showMinimized();
    ASSERT_TRUE(waitUntil([&] {
        return !view.isRunning();
    }));
    window.showNormal();
    ASSERT_TRUE(waitUntil([&] {
        return view.isRunning();
    }));
    window.hide();
    ASSERT_TRUE(waitUntil([&] {
        return !view.isRunning();
    }));
    view.setParent(nullptr);
}

TEST(LoopLayerView, StopsWhileItOrAParentIsHiddenInAShownWindow)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        const char *label;
        bool parent;
    };
    const Case cases[] = {
        {"the view hidden", false},
        {"the page holding it put away", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QWidget window;
        auto *page = new QWidget(&window);
        auto *view = new LoopLayerView(pulse, false, page);
        window.show();
        ASSERT_TRUE(waitUntil([&] {
            return view->isRunning();
        }));
        QWidget *hidden = c.parent ? page : static_cast<QWidget *>(view);
        hidden->hide();
        ASSERT_TRUE(waitUntil([&] {
            return !view->isRunning();
        }));
        EXPECT_TRUE(window.isVisible());
        hidden->show();
        EXPECT_TRUE(waitUntil([&] {
            return view->isRunning();
        }));
    }
}

TEST(LoopLayerView, ReducedMotionAndAMissingLoopKeepItStill)
{
    SeamTestSupport::ensureApplication();
    QWidget window;
    auto *view = new LoopLayerView(pulse, false, &window);
    window.show();
    ASSERT_TRUE(waitUntil([&] {
        return view->isRunning();
    }));

    view->setReduceMotion(true);
    EXPECT_FALSE(view->isRunning()) << "off at once";
    view->setReduceMotion(true);
    EXPECT_FALSE(view->isRunning());
    view->setReduceMotion(false);
    EXPECT_TRUE(view->isRunning());

    view->setLoop(std::nullopt);
    EXPECT_FALSE(view->isRunning());
    view->setLoop(pulse);
    EXPECT_TRUE(view->isRunning());
    EXPECT_EQ(view->value(), std::nullopt) << "the offscreen platform draws the resting picture";
}

TEST(LoopLayerView, StopsForGoodAfterItsTimeLimitUntilGivenANewLoop)
{
    SeamTestSupport::ensureApplication();
    QWidget window;
    auto *view = new LoopLayerView(pulse, false, &window);
    view->setStopsAfter(0.05);
    window.show();
    ASSERT_TRUE(waitUntil([&] {
        return view->isRunning();
    }));

    // the limit counts from the first start, also while the window is away
    window.hide();
    ASSERT_TRUE(waitUntil([&] {
        return view->isExpired();
    }));
    window.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isRunning());

    view->setLoop(pulse);
    EXPECT_FALSE(view->isExpired());
    ASSERT_TRUE(waitUntil([&] {
        return view->isRunning();
    }));
    ASSERT_TRUE(waitUntil([&] {
        return view->isExpired() && !view->isRunning();
    }));
}

TEST(LoopLayerView, LetsClicksThroughAndRedrawsOnlyWhenAsked)
{
    SeamTestSupport::ensureApplication();
    QWidget window;
    window.resize(100, 100);
    auto *view = new LoopLayerView(pulse, false, &window);
    view->setGeometry(0, 0, 100, 100);
    EXPECT_EQ(window.childAt(50, 50), nullptr) << "clicks reach the views beneath";

    LoopLayerView loose(pulse, false);
    EXPECT_DOUBLE_EQ(loose.contentsScale(), 2.0);

    int draws = 0;
    view->setDraw([&](LoopLayerView &) {
        ++draws;
    });
    EXPECT_EQ(draws, 1);
    window.show();
    ASSERT_TRUE(waitUntil([&] {
        return view->isRunning();
    }));
    const int afterShow = draws;
    view->resize(60, 60);
    EXPECT_EQ(draws, afterShow + 1);
    EXPECT_DOUBLE_EQ(view->contentsScale(), window.windowHandle()->devicePixelRatio());
}

TEST(Loop, PlaysForwardThenBackWhenItAutoreverses)
{
    const Loop linear{1.0, MotionSpec::Curve::bezier(0, 0, 1, 1), true};
    EXPECT_NEAR(linear.value(0.25), 0.25, 0.01);
    EXPECT_NEAR(linear.value(1.25), 0.75, 0.01);
    EXPECT_NEAR(linear.value(2.25), 0.25, 0.01);
    const Loop once{1.0, MotionSpec::Curve::bezier(0, 0, 1, 1), false};
    EXPECT_NEAR(once.value(1.25), 0.25, 0.01);
}
