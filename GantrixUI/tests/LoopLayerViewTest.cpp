// Tests of LoopLayerView: running only while seen, reduced motion, time limits, clicks, redraws.
#include "GantrixUI/motion/LoopLayerView.h"

#include <functional>

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QPaintEngine>
#include <QPainter>
#include <QWindow>

#include "MotionTestSupport.h"
#include "SeamTestSupport.h"

using namespace gantrix;
using SeamTestSupport::waitUntil;

namespace
{

// A round of 0.9 with ease-in-out, shared by the tests; its third field makes it run forward and
// then back.
const Loop pulse{0.9, MotionSpec::Curve::easeInOut(), true};

// A page under a marching view: two colours, one of which can change, counting its paints in its window.
class Page final : public QWidget
{
public:
    using QWidget::QWidget;
    // The fill under the view, which cases change to force the page to paint again.
    QColor color = Qt::darkGreen;
    // Counts only paints into the window's backing store, so the test can bound how often the page
    // paints again.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // paints of the window, not the renders that check it
        paints += painter.paintEngine()->paintDevice() == window()->backingStore()->paintDevice() ? 1 : 0;
        painter.fillRect(rect(), color);
        // The yellow quarter ends at x 40, inside the view's span of x 10 to 46. A frame laid over
        // a wrongly placed copy of the page would therefore not match.
        painter.fillRect(QRect(0, 0, width() / 2, height() / 2), Qt::yellow);
    }
};

} // namespace

// The view starts and stops with its window: it does not run before it has a window, nor while
// that window is hidden or minimised.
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
    // The view is declared before the window, so the window is destroyed first and, as parent,
    // would delete the view held on the stack; the view is taken out of it beforehand.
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
        // The cast gives both branches of the conditional the type QWidget *.
        QWidget *hidden = c.parent ? page : static_cast<QWidget *>(view);
        hidden->hide();
        ASSERT_TRUE(waitUntil([&] {
            return !view->isRunning();
        }));
        // The window stays shown, so the stop comes from the hidden widget alone.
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
    // Turning reduced motion on stops the view within the call, with no turn of the event loop.
    EXPECT_FALSE(view->isRunning()) << "off at once";
    // Asking for reduced motion a second time changes nothing.
    view->setReduceMotion(true);
    EXPECT_FALSE(view->isRunning());
    view->setReduceMotion(false);
    // Turning it off starts the view again at once, because the window is still shown.
    EXPECT_TRUE(view->isRunning());

    // With no loop there is nothing to run, and setting one back restarts the view at once.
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
    // A limit of 0.05, far shorter than one 0.9 round.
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
    // Two turns of the event loop give the reshow a chance to restart the view, a chance an
    // expired view must not take.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isRunning());

    // A new loop, even the same one, clears the expiry at once, and the limit counts again from
    // the restart.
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
    // childAt finds nothing at the view's middle, so a click there lands beneath the view.
    EXPECT_EQ(window.childAt(50, 50), nullptr) << "clicks reach the views beneath";

    LoopLayerView loose(pulse, false);
    // A view in no window reports a scale of 2.
    EXPECT_DOUBLE_EQ(loose.contentsScale(), 2.0);

    int draws = 0;
    // setDraw calls the new callback once straight away, before the window is shown.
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
    // A resize calls the callback once more, at once.
    EXPECT_EQ(draws, afterShow + 1);
    // Inside a shown window, the scale follows that window's device pixel ratio.
    EXPECT_DOUBLE_EQ(view->contentsScale(), window.windowHandle()->devicePixelRatio());
}

TEST(LoopLayerView, AMarchPaintsAloneOverWhatLiesUnderIt)
{
    SeamTestSupport::ensureApplication();
    const MotionTestSupport::LiveMotion live;
    // what the window shows in the view's area, against what painting the whole window gives
    const auto shown = [](QWidget &window, const QWidget &view) {
        // The view's rectangle is scaled to device pixels. At a ratio of 2, a 36 by 4 view at (10,
        // 10) reads QRect(20, 20, 72, 8) from the store.
        const auto &store = *static_cast<const QImage *>(window.backingStore()->paintDevice());
        const double scale = window.devicePixelRatioF();
        return store.copy(QRect(view.mapTo(&window, QPoint(0, 0)) * scale, view.size() * scale))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const auto truth = [](QWidget &window, const QWidget &view) {
        // Renders the whole window afresh at its device pixel ratio, giving the picture the
        // backing store should hold.
        QImage whole(window.size() * window.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(window.devicePixelRatioF());
        window.render(&whole);
        const double scale = whole.devicePixelRatio();
        return whole.copy(QRect(view.mapTo(&window, QPoint(0, 0)) * scale, view.size() * scale));
    };
    struct Case {
        const char *label;
        std::function<void(Page &, LoopLayerView &)> change;
    };
    const Case cases[] = {
        {"as it runs", [](Page &, LoopLayerView &) {}},
        {"a page that changes colour",
            [](Page &page, LoopLayerView &) {
                // Forces the page to paint again under a running view.
                page.color = Qt::darkBlue;
                page.update();
            }},
        {"a view moved on its page",
            [](Page &, LoopLayerView &view) {
                // Moves the view from (10, 10) to (17, 13) on its page, so it now lies over other
                // page pixels.
                view.move(view.pos() + QPoint(7, 3));
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QWidget window;
        window.resize(80, 40);
        auto *page = new Page(&window);
        page->setGeometry(0, 0, 80, 40);
        // a quick march: a round of 14 frames in a quarter of a second
        auto *view = new LoopLayerView(Loop{0.25, MotionSpec::Curve::bezier(0, 0, 1, 1), false}, false, page);
        view->setTravel(14);
        view->setGeometry(10, 10, 36, 4);
        // The red bar is 6 wide and sits at value × 30. A value of 0.5 covers x 15 to 21 of the
        // 36-wide view, and with no value the bar rests at 0.
        view->setPaint([](QPainter &painter, const LoopLayerView &v, std::optional<double> value) {
            painter.fillRect(QRectF(value.value_or(0) * 30, 0, 6, v.height()), QColor(255, 0, 0, 160));
        });
        window.show();
        ASSERT_TRUE(waitUntil([&] {
            return view->isRunning();
        }));
        // shown() casts the paint device to an image, which holds only for this kind of backing
        // store.
        ASSERT_EQ(window.backingStore()->paintDevice()->devType(), QInternal::Image);
        // the view's paints in its window (the renders that check it paint it too)
        struct Frames final : QObject {
            int count = 0;
            // Set while the checking render runs, because window.render paints the view too and
            // those paints must not count as frames.
            bool checking = false;
            bool eventFilter(QObject *, QEvent *event) override
            {
                count += event->type() == QEvent::Paint && !checking ? 1 : 0;
                // Returning false lets every event through after it is counted.
                return false;
            }
        } frames;
        const auto expected = [&] {
            frames.checking = true;
            QImage image = truth(window, *view);
            frames.checking = false;
            return image;
        };
        // Installed before the change, so the first frame after it counts.
        view->installEventFilter(&frames);
        c.change(*page, *view);
        QCoreApplication::processEvents();
        // two rounds: the page is painted again at most once a round, and the view's area always shows the page
        // under the frame drawn now
        const int pagePaints = page->paints;
        // Each poll compares the window with a fresh render, and 28 frames make two rounds of 14.
        ASSERT_TRUE(waitUntil([&] {
            EXPECT_EQ(shown(window, *view), expected()) << "frame " << frames.count;
            return frames.count >= 28;
        }));
        view->removeEventFilter(&frames);
        // Across those two rounds, the page may paint again no more than 4 times.
        EXPECT_LE(page->paints - pagePaints, 4) << "the page painted again for " << frames.count << " frames";
        // The last frame, taken after the filter is removed, must match too.
        EXPECT_EQ(shown(window, *view), expected());
    }
}

TEST(Loop, PlaysForwardThenBackWhenItAutoreverses)
{
    const Loop linear{1.0, MotionSpec::Curve::bezier(0, 0, 1, 1), true};
    // With a linear curve and a round of 1, time 1.25 falls in the second, backward round and
    // gives 1 − 0.25 = 0.75; at 2.25 the loop runs forward again.
    EXPECT_NEAR(linear.value(0.25), 0.25, 0.01);
    EXPECT_NEAR(linear.value(1.25), 0.75, 0.01);
    EXPECT_NEAR(linear.value(2.25), 0.25, 0.01);
    const Loop once{1.0, MotionSpec::Curve::bezier(0, 0, 1, 1), false};
    // Without autoreverse, every round runs forward, so 1.25 gives 0.25.
    EXPECT_NEAR(once.value(1.25), 0.25, 0.01);
}
