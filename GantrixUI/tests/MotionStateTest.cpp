// Tests of the kit's one way of drawing motion: moving widgets inside moving widgets, one drawing hook a chain.
#include "GantrixUI/motion/MotionState.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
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

/// A block of one colour that paints itself, as a row's icon does.
class Swatch final : public QWidget
{
public:
    Swatch(QColor color, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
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
