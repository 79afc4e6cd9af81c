// Tests of the motion pieces: loop numbers, still pictures offscreen, dashes, checks, rolling number.
#include "GantrixUI/motion/MotionPieces.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>

#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "MotionTestSupport.h"
#include "SeamTestSupport.h"

using namespace gantrix;
using MotionTestSupport::at;
using MotionTestSupport::LiveMotion;
using SeamTestSupport::waitUntil;

namespace
{

// Reports whether the widget paints any ink of its own. It renders into a transparent image and
// looks for any pixel with non-zero alpha.
bool anyInk(QWidget &widget)
{
    // the widget alone, without the window's background
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Only DrawChildren is passed, not DrawWindowBackground, so a background fill cannot count as
    // ink.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST(PieceLoops, BreathSwellAndMarchFollowTheirNumbers)
{
    // The dot and the glyph pulse on the same eased, repeating shape and differ only in their
    // first number, 0.9 against 1.1.
    EXPECT_EQ(PieceLoops::dotPulse(), (Loop{0.9, MotionSpec::Curve::easeInOut(), true}));
    EXPECT_EQ(PieceLoops::glyphPulse(), (Loop{1.1, MotionSpec::Curve::easeInOut(), true}));
    // With no loop value, as in a still picture, the dot is fully opaque. At the loop's far end it
    // dims to 0.35.
    EXPECT_DOUBLE_EQ(PieceLoops::dotOpacity(std::nullopt), 1);
    EXPECT_DOUBLE_EQ(PieceLoops::dotOpacity(1), 0.35);
    // The glyph's pose runs from {0.94, 0.75} at loop value 0 to {1.08, 1} at 1, and rests at {1,
    // 1} when there is no loop value.
    EXPECT_EQ(PieceLoops::glyphPose(0), (PieceLoops::GlyphPose{0.94, 0.75}));
    EXPECT_EQ(PieceLoops::glyphPose(1), (PieceLoops::GlyphPose{1.08, 1}));
    EXPECT_EQ(PieceLoops::glyphPose(std::nullopt), (PieceLoops::GlyphPose{1, 1}));
    // A loop value of 1 puts the dashes at a phase of -14.
    EXPECT_DOUBLE_EQ(PieceLoops::dashPhase(1), -14);

    // dashMarch(rate) lasts 1/rate seconds, so a rate of 2 gives 0.5 s. It runs linearly and does
    // not reverse. A rate of 0 or below gives no march at all.
    ASSERT_TRUE(PieceLoops::dashMarch(2));
    EXPECT_DOUBLE_EQ(PieceLoops::dashMarch(2)->duration, 0.5);
    EXPECT_FALSE(PieceLoops::dashMarch(2)->autoreverses);
    EXPECT_NEAR(PieceLoops::dashMarch(2)->value(0.25), 0.5, 1e-3) << "linear";
    EXPECT_FALSE(PieceLoops::dashMarch(0));
    EXPECT_FALSE(PieceLoops::dashMarch(-1));

    // The check's line width depends on its size: 1.5 at size 10 and 4 at size 40.
    EXPECT_DOUBLE_EQ(PieceLoops::checkLineWidth(10), 1.5);
    EXPECT_DOUBLE_EQ(PieceLoops::checkLineWidth(40), 4);
    // These are the check's corner points for a size of 100, checked against fixed coordinates.
    const auto points = PieceLoops::checkPoints(100);
    EXPECT_NEAR(points[0].y(), 48, 1e-9) << "drawn from the bottom up";
    EXPECT_NEAR(points[1].y(), 63, 1e-9);
    EXPECT_NEAR(points[2].x(), 72, 1e-9);
}

TEST(MotionPieces, OffscreenTheyDrawStillPicturesWithoutLoopViews)
{
    SeamTestSupport::ensureApplication();
    QWidget window;
    // Offscreen, every piece skips its loop or draw view and paints a still picture itself.
    ViewEnv::setOffscreen(&window, true);
    auto *dot = new PulseDot(8, &window);
    auto *glyph = new PulseGlyph("checkmark", 16, Qt::red, &window);
    auto *dashes = new FlowDashes({0, 0.5}, {1, 0.5}, Qt::blue, 1, 2, &window);
    dashes->resize(100, 20);
    auto *check = new CheckDraw(24, &window);
    window.show();
    EXPECT_EQ(dot->loopView(), nullptr);
    EXPECT_EQ(glyph->loopView(), nullptr);
    EXPECT_EQ(dashes->loopView(), nullptr);
    EXPECT_EQ(check->drawView(), nullptr);
    EXPECT_EQ(dot->size(), QSize(8, 8));
    // The glyph's box is 1.4 times its 16 px symbol, 22.4, which comes out as 23.
    EXPECT_EQ(glyph->size(), QSize(23, 23)) << "1.4 times the symbol";
    // Still or live, each piece must show ink, be hidden from accessibility and let mouse events
    // pass through.
    for (QWidget *piece : std::initializer_list<QWidget *>{dot, glyph, dashes, check}) {
        EXPECT_TRUE(anyInk(*piece));
        EXPECT_TRUE(AccessibleMark::isHidden(piece));
        EXPECT_TRUE(piece->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    // back on screen they run live again
    ViewEnv::setOffscreen(&window, false);
    EXPECT_NE(dot->loopView(), nullptr);
    EXPECT_NE(check->drawView(), nullptr);
}

TEST(MotionPieces, LoopsRunOnlyWithoutReducedMotion)
{
    SeamTestSupport::ensureApplication();
    QWidget window;
    ViewEnv::setReduceMotionOverride(&window, true);
    auto *dot = new PulseDot(8, &window);
    auto *glyph = new PulseGlyph("checkmark", 16, Qt::red, &window);
    auto *dashes = new FlowDashes({0, 0}, {1, 1}, Qt::blue, 1, 2, &window);
    window.show();
    // Events are processed first, so a loop that is still stopped is due to reduced motion and not
    // to a start still waiting in the queue.
    QCoreApplication::processEvents();
    for (MotionPiece *piece : std::initializer_list<MotionPiece *>{dot, glyph, dashes}) {
        ASSERT_NE(piece->loopView(), nullptr);
        EXPECT_FALSE(piece->loopView()->isRunning());
    }
    ViewEnv::setReduceMotionOverride(&window, false);
    // Clearing the override must restart all three loops. waitUntil polls, because the loops may
    // start after a delay.
    ASSERT_TRUE(waitUntil([&] {
        return dot->loopView()->isRunning() && glyph->loopView()->isRunning() && dashes->loopView()->isRunning();
    }));
}

TEST(FlowDashes, ANewRateReplacesTheMarchAndTheSameRateLeavesItAlone)
{
    SeamTestSupport::ensureApplication();
    QWidget window;
    auto *dashes = new FlowDashes({0, 0}, {1, 0}, Qt::blue, 2, 2, &window);
    window.show();
    ASSERT_TRUE(waitUntil([&] {
        return dashes->loopView()->isRunning();
    }));
    // The redraw count is taken so the test can show that setting the same rate keeps the running
    // march instead of restarting it.
    const int redraws = dashes->loopView()->redraws();
    dashes->setCyclesPerSecond(2);
    EXPECT_EQ(dashes->loopView()->loop(), PieceLoops::dashMarch(2));
    EXPECT_TRUE(dashes->loopView()->isRunning());
    EXPECT_EQ(dashes->loopView()->redraws(), redraws) << "not restarted";

    dashes->setCyclesPerSecond(4);
    // A rate of 4 gives a 0.25 s march. A rate of 0 removes the loop and stops the view, leaving
    // the dashes standing.
    EXPECT_DOUBLE_EQ(dashes->loopView()->loop()->duration, 0.25);
    dashes->setCyclesPerSecond(0);
    EXPECT_EQ(dashes->loopView()->loop(), std::nullopt);
    EXPECT_FALSE(dashes->loopView()->isRunning()) << "standing dashes";
}

TEST(FlowDashes, MarchAPixelAtATimeAndDrawOnlyWhenTheyMove)
{
    SeamTestSupport::ensureApplication();
    const LiveMotion live;
    struct Case {
        const char *label;
        QPointF to;
        double cyclesPerSecond;
    };
    // Both cases use the same 36x4 strip and differ in march rate, 1 against 0.8 cycles a second.
    const Case cases[] = {
        {"the first run's split", {1, 0.5}, 1},
        {"a busy bar's march", {1, 0.5}, 0.8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QWidget window;
        window.resize(60, 20);
        auto *dashes = new FlowDashes({0, 0.5}, c.to, Qt::blue, c.cyclesPerSecond, 2, &window);
        dashes->setGeometry(0, 8, 36, 4);
        window.show();
        ASSERT_TRUE(waitUntil([&] {
            return dashes->loopView() != nullptr && dashes->loopView()->isRunning();
        }));
        // the phase of every frame drawn: a frame is drawn only when the dashes moved a whole device pixel
        struct Frames final : QObject {
            LoopLayerView *view = nullptr;
            std::vector<double> phases;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint) {
                    phases.push_back(PieceLoops::dashPhase(view->value()));
                }
                return false;
            }
        } frames;
        frames.view = dashes->loopView();
        frames.view->installEventFilter(&frames);
        ASSERT_TRUE(waitUntil([&] {
            return frames.phases.size() >= 4;
        }));
        // The filter is removed before checking so that no further paints change the vector while
        // it is being read.
        frames.view->removeEventFilter(&frames);
        // contentsScale converts logical pixels to device pixels. Each painted phase must sit
        // within 0.01 of a whole device pixel and must differ from the one painted before it.
        const double scale = frames.view->contentsScale();
        for (std::size_t i = 0; i < frames.phases.size(); ++i) {
            const double pixels = frames.phases[i] * scale;
            EXPECT_NEAR(pixels, std::round(pixels), 0.01) << "frame " << i;
            if (i > 0) {
                EXPECT_NE(frames.phases[i], frames.phases[i - 1]) << "frame " << i << " drawn without a move";
            }
        }
    }
}

TEST(FlowDashes, AMarchingFrameFollowsANewColourOrSize)
{
    SeamTestSupport::ensureApplication();
    const LiveMotion live;
    // where the drawn frame shows ink, and how much of it is red rather than blue
    struct Ink {
        int red = 0;
        int blue = 0;
        int right = -1;
    };
    const auto inkOf = [](QWidget &view) {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        Ink ink;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0) {
                    continue;
                }
                // A pixel whose red and blue are equal counts as neither colour.
                ink.red += qRed(pixel) > qBlue(pixel) ? 1 : 0;
                ink.blue += qBlue(pixel) > qRed(pixel) ? 1 : 0;
                ink.right = std::max(ink.right, x);
            }
        }
        return ink;
    };
    struct Case {
        const char *label;
        std::function<void(FlowDashes &)> change;
        std::function<void(const Ink &)> check;
    };
    const Case cases[] = {
        {"a new colour",
            [](FlowDashes &dashes) {
                dashes.setColor(Qt::red);
            },
            [](const Ink &ink) {
                EXPECT_GT(ink.red, 0);
                EXPECT_EQ(ink.blue, 0) << "a frame drawn in the old colour";
            }},
        {"a wider strip",
            [](FlowDashes &dashes) {
                dashes.resize(120, 4);
            },
            [](const Ink &ink) {
                // The strip grows from 36 to 120 px wide, so ink past x 60 can only come from a
                // frame drawn for the new width.
                EXPECT_GT(ink.right, 60) << "a frame drawn for the old width";
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QWidget window;
        window.resize(140, 20);
        // a quick march: each of its frames is shown within a quarter of a second
        auto *dashes = new FlowDashes({0, 0.5}, {1, 0.5}, Qt::blue, 4, 2, &window);
        dashes->setGeometry(0, 8, 36, 4);
        window.show();
        ASSERT_TRUE(waitUntil([&] {
            return dashes->loopView() != nullptr && dashes->loopView()->isRunning();
        }));
        // the frames of a whole march drawn in the first look: until the march starts again
        double last = 0;
        bool again = false;
        ASSERT_TRUE(waitUntil([&] {
            const double now = dashes->loopView()->value().value_or(0);
            again = again || now < last;
            last = now;
            return again;
        }));
        // Checks that blue ink shows before the change, so the check after it has a state to
        // compare against.
        ASSERT_GT(inkOf(*dashes->loopView()).blue, 0);
        c.change(*dashes);
        // Events are processed so the change reaches the loop view before its frame is rendered.
        QCoreApplication::processEvents();
        c.check(inkOf(*dashes->loopView()));
    }
}

TEST(CheckDrawView, DrawsItsMarkOnceWithGrowthAndStroke)
{
    SeamTestSupport::ensureApplication();
    const LiveMotion live;
    const Accent accent(AccentPair::brantle());
    // The view takes the accent's top and bottom colours and the ink colour drawn on them. Its
    // second argument is the reduced flag, false here.
    CheckDrawView view({accent.top, accent.bottom, Ink::onAccent()}, false);
    view.resize(40, 40);
    EXPECT_FALSE(view.isComplete()) << "the disc is hidden until played";
    EXPECT_DOUBLE_EQ(view.discOpacity(), 0);

    view.play();
    // play() marks the view complete at once, even though its grow and stroke animations have only
    // just started.
    EXPECT_TRUE(view.isComplete()) << "the finished state is set at once";
    MotionAnimation *grow = view.animation("grow");
    MotionAnimation *stroke = view.animation("stroke");
    ASSERT_NE(grow, nullptr);
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(view.animation("fade"), nullptr);
    EXPECT_EQ(grow->anim(), Motion::grow());
    EXPECT_EQ(stroke->anim(), (Anim{Anim::Timed{0.35, MotionSpec::Curve::easeOut()}}));
    at(grow, 0);
    at(stroke, 0);
    // At time 0 the disc starts at 0.6 of its size and the stroke has not begun.
    EXPECT_NEAR(view.discScale(), 0.6, 1e-6);
    EXPECT_NEAR(view.strokeEnd(), 0, 1e-6);
    at(stroke, 0.175);
    EXPECT_GT(view.strokeEnd(), 0.5) << "ease-out: more than half way at half time";
    at(stroke, 0.35);
    // When the stroke animation finishes it is removed, and strokeEnd is left at 1.
    EXPECT_EQ(view.animation("stroke"), nullptr);
    EXPECT_DOUBLE_EQ(view.strokeEnd(), 1);
}

TEST(CheckDrawView, UnderReducedMotionTheDiscOnlyFadesIn)
{
    SeamTestSupport::ensureApplication();
    const LiveMotion live;
    const Accent accent(AccentPair::brantle());
    CheckDrawView view({accent.top, accent.bottom, Ink::onAccent()}, true);
    view.resize(10, 10);
    view.play();
    MotionAnimation *fade = view.animation("fade");
    ASSERT_NE(fade, nullptr);
    // With the reduced flag set, play() runs only a 0.15 s ease-in-out fade. At half time, 0.075
    // s, the disc is about half opaque.
    EXPECT_EQ(fade->anim(), (Anim{Anim::Timed{0.15, MotionSpec::Curve::easeInOut()}}));
    EXPECT_EQ(view.animation("grow"), nullptr);
    EXPECT_EQ(view.animation("stroke"), nullptr);
    at(fade, 0.075);
    EXPECT_NEAR(view.discOpacity(), 0.5, 0.02);
    EXPECT_DOUBLE_EQ(view.strokeEnd(), 1) << "the mark is complete from the start";
    EXPECT_DOUBLE_EQ(view.discScale(), 1);
}

TEST(CheckDraw, PlaysOnceAfterItIsPlacedAndKeepsItsMarkOnUpdates)
{
    SeamTestSupport::ensureApplication();
    QWidget window;
    auto *check = new CheckDraw(24, &window);
    window.show();
    ASSERT_NE(check->drawView(), nullptr);
    // CheckDraw queues play() rather than calling it, so the mark is not complete until one round
    // of events has run.
    EXPECT_FALSE(check->drawView()->isComplete()) << "play is queued";
    QCoreApplication::processEvents();
    EXPECT_TRUE(check->drawView()->isComplete());
    CheckDrawView *first = check->drawView();
    ViewEnv::setAccent(&window, Accent(AccentPair::standard()));
    // An accent change keeps the same draw view and only gives it the new colours.
    EXPECT_EQ(check->drawView(), first) << "an update recolours without replaying";
    EXPECT_EQ(first->colors().top, Accent(AccentPair::standard()).top);
}

TEST(PulseGlyph, AnUnknownSymbolDrawsNothing)
{
    SeamTestSupport::ensureApplication();
    QWidget window;
    ViewEnv::setOffscreen(&window, true);
    // The window is offscreen, so the glyph paints its still picture, and an unknown symbol name
    // leaves that picture empty.
    PulseGlyph glyph("no.such.symbol", 16, Qt::red, &window);
    EXPECT_FALSE(anyInk(glyph));
}

TEST(RollingNumber, RollsChangedValuesAndChangesAtOnceUnderReducedMotion)
{
    SeamTestSupport::ensureApplication();
    const LiveMotion live;
    QWidget window;
    auto *number = new RollingNumber(9, QStringLiteral("9"), QFont(), &window);
    // The number reads to accessibility as static text named by its display string.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(number)->role(), QAccessible::StaticText);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(number)->text(QAccessible::Name), QStringLiteral("9"));

    number->setValue(10, QStringLiteral("10"));
    ASSERT_NE(number->roll(), nullptr);
    // A new value starts a 0.6 s ease-out roll, while the text and the accessible name switch to
    // the given string at once.
    EXPECT_EQ(number->roll()->anim(), (Anim{Anim::Timed{0.6, MotionSpec::Curve::easeOut()}}));
    EXPECT_EQ(number->text(), QStringLiteral("10")) << "shown as given";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(number)->text(QAccessible::Name), QStringLiteral("10"));
    number->setValue(10, QStringLiteral("10"));
    // Setting the value it already shows clears the roll and does not start a new one.
    EXPECT_EQ(number->roll(), nullptr) << "the same value does not roll";

    ViewEnv::setReduceMotionOverride(&window, true);
    number->setValue(11, QStringLiteral("11"));
    // Under reduced motion a new value starts no roll, but the text still changes straight away.
    EXPECT_EQ(number->roll(), nullptr);
    EXPECT_EQ(number->text(), QStringLiteral("11"));
}
