// Tests of the kit's one way of drawing motion: moving widgets inside moving widgets, one drawing hook a chain.
#include "GantrixUI/motion/MotionState.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "GantrixUI/motion/MotionModifiers.h"
#include "GantrixUI/motion/PanelMotion.h"
#include "MotionTestSupport.h"
#include "PanelFrames.h"
#include "SeamTestSupport.h"

using namespace gantrix;
using MotionTestSupport::LiveMotion;

namespace
{

/// A block of one colour that paints itself, as a row's icon does, and counts its paints.
class Swatch final : public QWidget
{
public:
    Swatch(QColor color, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
    {
    }

    int paints = 0;

    void setColor(QColor color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter painter(this);
        painter.fillRect(rect(), m_color);
    }

private:
    QColor m_color;
};

/// A panel holding a row holding a badge.
struct Nest {
    bool application = (SeamTestSupport::ensureApplication(), true);
    QWidget panel;
    Swatch *row = new Swatch(Qt::red, &panel);
    Swatch *badge = new Swatch(Qt::blue, row);

    explicit Nest(bool translucent = true)
    {
        panel.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        panel.setAttribute(Qt::WA_TranslucentBackground, translucent);
        panel.resize(200, 120);
        row->setGeometry(20, 20, 160, 80);
        badge->setGeometry(10, 10, 30, 30);
    }

    static bool hooked(QWidget *widget)
    {
        const MotionState *state = MotionState::find(widget);
        return state != nullptr && state->drawsSubtree();
    }
};

} // namespace

TEST(MotionState, AMovingRowInsideAMovingPanelDrawsWithoutAPainterWarning)
{
    struct Case {
        const char *name;
        bool translucent;
        bool reduced;
    };
    // an opaque panel's fade is its window's, so its own drawing passes straight through; a translucent one's is
    // painted: both hold a lifted row whose badge arrives
    const Case cases[] = {{"opaque, reduced fade", false, true}, {"translucent, grow and fade", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LiveMotion live;
        Nest nest(c.translucent);
        View::hoverLift(nest.row, 8)->setHovering(true);
        View::arrive(nest.badge, 0);
        PanelMotion motion;
        motion.show(&nest.panel, false, c.reduced, 0.9, {0.5, 0.5});
        PanelFrames::hold(nest.panel, PanelLayer::fadeInKey, 60);
        PanelFrames::hold(nest.panel, PanelLayer::growKey, 60);
        // the window's own paint, as the screen gets it: a painter warning fails the test
        nest.panel.repaint();
        const QImage drawn = nest.panel.grab().toImage();
        const QColor row = drawn.pixelColor(150, 80);
        EXPECT_GT(row.red(), 0) << "the row is drawn";
        EXPECT_EQ(row.blue(), row.green()) << "the row is not drawn over by anything";
    }
}

TEST(MotionState, TheHookSitsOnTheTopmostMovingWidgetOnly)
{
    Nest nest;
    nest.panel.show();
    const auto move = [](QWidget *widget, double fade) {
        MotionState &state = MotionState::of(widget);
        state.fade = fade;
        state.changed();
    };
    move(nest.badge, 0.5);
    EXPECT_TRUE(Nest::hooked(nest.badge)) << "a moving badge in a resting panel draws itself";
    move(&nest.panel, 0.5);
    EXPECT_TRUE(Nest::hooked(&nest.panel));
    EXPECT_EQ(nest.badge->graphicsEffect(), nullptr) << "the moving panel draws the badge";
    move(nest.row, 0.5);
    EXPECT_EQ(nest.row->graphicsEffect(), nullptr) << "nor does a row start drawing itself under it";
    move(&nest.panel, 1);
    EXPECT_FALSE(Nest::hooked(&nest.panel)) << "a panel at rest is drawn straight";
    EXPECT_TRUE(Nest::hooked(nest.row)) << "the row moves on, drawing its badge";
    EXPECT_EQ(nest.badge->graphicsEffect(), nullptr);
    move(nest.row, 1);
    EXPECT_TRUE(Nest::hooked(nest.badge)) << "the badge gets its own back";
    move(nest.badge, 1);
    EXPECT_EQ(nest.badge->graphicsEffect(), nullptr);
}

TEST(MotionState, NestedFadesMultiplyAndATransformMovesTheSubtree)
{
    Nest nest;
    MotionState &panel = MotionState::of(&nest.panel);
    panel.fade = 0.5;
    panel.changed();
    MotionState &row = MotionState::of(nest.row);
    row.fade = 0.5;
    row.changed();
    const QImage faded = nest.panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_NEAR(qAlpha(faded.pixel(150, 80)), 64, 3) << "the row at half of half";
    EXPECT_NEAR(qAlpha(faded.pixel(40, 40)), 64, 3) << "the badge, inside the row, at the row's opacity too";

    row.fade = 1;
    row.changed();
    panel.fade = 1;
    panel.layer = QTransform::fromScale(0.5, 0.5);
    panel.changed();
    const QImage grown = nest.panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(grown.pixel(150, 80)), 0) << "nothing where the row stood";
    EXPECT_EQ(grown.pixel(50, 30), QColor(Qt::red).rgba()) << "the row at half its place";
    EXPECT_EQ(grown.pixel(18, 18), QColor(Qt::blue).rgba()) << "the badge with it";
}

TEST(MotionState, AFrameOfThePanelsOwnMotionRedrawsItsPictureNotItsChildren)
{
    Nest nest;
    MotionState &panel = MotionState::of(&nest.panel);
    const auto fadeTo = [&](double fade) {
        panel.fade = fade;
        panel.changed();
        return nest.panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    fadeTo(0.3);
    const int rowPaints = nest.row->paints;
    const int badgePaints = nest.badge->paints;
    struct Step {
        double fade;
        int alpha;
    };
    // the motion's frames: each at its own opacity, the children drawn once for all of them
    for (const Step step : {Step{0.5, 128}, Step{0.75, 191}, Step{1.0 - 1e-6, 255}}) {
        SCOPED_TRACE(step.fade);
        const QImage frame = fadeTo(step.fade);
        EXPECT_NEAR(qAlpha(frame.pixel(150, 80)), step.alpha, 2) << "the row at the frame's opacity";
        EXPECT_NEAR(qAlpha(frame.pixel(40, 40)), step.alpha, 2) << "the badge with it";
    }
    EXPECT_EQ(nest.row->paints, rowPaints);
    EXPECT_EQ(nest.badge->paints, badgePaints);

    // anything else that repaints it draws the children afresh: a child's own change, a moving child's
    nest.badge->setColor(Qt::green);
    const QImage changed = nest.panel.grab().toImage();
    EXPECT_EQ(changed.pixelColor(40, 40).green(), 255) << "the badge's new colour shows";
    MotionState &row = MotionState::of(nest.row);
    row.fade = 0.5;
    row.changed();
    const QImage rowFaded = fadeTo(0.5).convertToFormat(QImage::Format_ARGB32);
    EXPECT_NEAR(qAlpha(rowFaded.pixel(150, 80)), 64, 3) << "the row's own fade shows under the panel's";
}

TEST(MotionState, AChildChangedInTheSameFrameAsTheMotionShowsOnceTheMotionIsQuiet)
{
    Nest nest;
    nest.panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nest.panel));
    MotionState &panel = MotionState::of(&nest.panel);
    panel.fade = 0.5;
    panel.changed();
    nest.panel.repaint();
    nest.badge->setColor(Qt::green);
    panel.fade = 0.6;
    panel.changed();
    nest.panel.repaint();
    const int painted = nest.badge->paints;
    // no further frame comes: the subtree is drawn afresh a moment later, with the badge's new colour
    EXPECT_TRUE(SeamTestSupport::waitUntil([&] {
        return nest.badge->paints > painted;
    }));
    EXPECT_EQ(nest.panel.grab().toImage().pixelColor(40, 40).green(), 255);
}
