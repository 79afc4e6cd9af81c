// Tests of MenuBarPanel: placement under the tray icon, opening and closing, Escape, anchors.
#include "GantrixUI/glass/MenuBarPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "SeamTestSupport.h"

using namespace gantrix;

// origin takes the icon's rectangle, the panel's size and the screen's free area, and returns the
// panel's top-left corner.
TEST(MenuBarPanel, OriginCentresUnderTheIconAndKeepsInside)
{
    const QRect visible(0, 28, 1280, 772);
    struct Case {
        const char *name;
        QRect button;
        QSize size;
        QPoint expected;
    };
    // Centred: the icon's middle is 612, so x = 612 − 150 = 462, and y = 24 + 6 = 30, the icon's
    // lower edge plus a gap of 6. Near the right edge, x is held at 1280 − 300 − 8 = 972; near the
    // left, at 0 + 8. A 1300-wide panel gets 1280 − 1300 − 8 = −28 from the right limit. A low
    // icon puts the panel above it at 780 − 6 − 400 = 374, and a bare point at (640, 10) gives 640
    // − 100 and 10 + 6.
    const Case cases[] = {
        {"centred, 6 below", {600, 4, 24, 20}, {300, 400}, {462, 30}},
        {"near the right edge", {1260, 4, 16, 20}, {300, 400}, {972, 30}},
        {"near the left edge", {2, 4, 16, 20}, {300, 400}, {8, 30}},
        {"wider than the screen: the right limit wins", {600, 4, 24, 20}, {1300, 400}, {-28, 30}},
        {"tray at the bottom: above the icon", {600, 780, 24, 20}, {300, 400}, {462, 374}},
        {"pointer, no icon rectangle", {640, 10, 0, 0}, {200, 100}, {540, 16}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuBarPanel::origin(c.button, c.size, visible), c.expected);
    }
}

TEST(MenuBarPanel, OpensClosesAndKeepsItsTop)
{
    SeamTestSupport::ensureApplication();
    auto *content = new QLabel(QStringLiteral("panel"));
    content->setFixedSize(280, 120);
    MenuBarPanel panel(nullptr, content);
    // Reduced motion makes opening and closing finish within the call, which the checks after
    // Escape rely on.
    ViewEnv::setReduceMotionOverride(panel.panel(), true);
    int closes = 0;
    panel.onClose = [&] {
        ++closes;
    };

    // An anchor with no rectangle means there is no icon to place the panel under.
    panel.anchor = [] {
        return std::optional<QRect>();
    };
    panel.show();
    EXPECT_FALSE(panel.isShown()) << "no icon: nothing opens";

    panel.anchor = [] {
        return std::optional<QRect>(QRect(300, 0, 24, 24));
    };
    panel.show();
    ASSERT_TRUE(panel.isShown());
    EXPECT_EQ(panel.openWindow(), panel.panel());
    EXPECT_EQ(panel.panel()->glassGeometry().size(), QSize(280, 120));
    // The icon ends at 24, and the gap of 6 puts the top at 30.
    EXPECT_EQ(panel.top(), 30);
    EXPECT_EQ(panel.panel()->glassGeometry().top(), 30);

    content->setFixedSize(280, 200);
    // The panel follows its content once posted events, among them the queued layout request, are
    // delivered.
    QApplication::sendPostedEvents();
    EXPECT_EQ(panel.panel()->glassGeometry().height(), 200);
    EXPECT_EQ(panel.panel()->glassGeometry().y(), 30) << "content growth keeps the top edge";
    panel.close();
    QCoreApplication::processEvents();
    // Closing drops the native window, while the panel widget itself lives on.
    EXPECT_FALSE(panel.panel()->testAttribute(Qt::WA_WState_Created)) << "a closed panel gives its window back";
    EXPECT_EQ(content->window(), panel.panel()) << "and keeps its content";

    // a tray at the bottom edge: the panel opens over the icon, and shrinking keeps its bottom at the bar
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    panel.anchor = [&visible] {
        return std::optional<QRect>(QRect(300, visible.bottom() - 24, 24, 24));
    };
    panel.show();
    ASSERT_TRUE(panel.isShown());
    const int bottom = panel.panel()->glassGeometry().bottom();
    // QRect's bottom is top + height − 1. With a free area ending at 799, the icon spans 775 to
    // 798, and the panel's last row is 775 − 6 − 1 = 768.
    EXPECT_EQ(bottom, visible.bottom() - 24 - 6 - 1);
    content->setFixedSize(280, 120);
    QApplication::sendPostedEvents();
    EXPECT_EQ(panel.panel()->glassGeometry().height(), 120);
    EXPECT_EQ(panel.panel()->glassGeometry().bottom(), bottom) << "no gap opens between the panel and the bar";
    // The earlier close counted once, so counting starts over for Escape.
    closes = 0;

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape delivered to the panel's window closes the panel.
    QApplication::sendEvent(panel.panel(), &escape);
    EXPECT_FALSE(panel.isShown());
    EXPECT_EQ(panel.openWindow(), nullptr);
    EXPECT_FALSE(panel.panel()->isVisible()) << "reduced motion orders it out at once";
    panel.close();
    // The close after Escape adds nothing to onClose's count.
    EXPECT_EQ(closes, 1) << "a second close does nothing";

    // toggle opens a closed panel and closes an open one, and that close counts as the second.
    panel.toggle();
    EXPECT_TRUE(panel.isShown());
    panel.toggle();
    EXPECT_FALSE(panel.isShown());
    EXPECT_EQ(closes, 2);
}

TEST(MenuBarPanel, EscapeActionIsTheWindowsAndOnlyCloses)
{
    SeamTestSupport::ensureApplication();
    MenuBarPanel panel(nullptr, new QLabel(QStringLiteral("x")));
    ViewEnv::setReduceMotionOverride(panel.panel(), true);
    panel.anchor = [] {
        return std::optional<QRect>(QRect(100, 0, 20, 20));
    };
    panel.show();
    // A one-letter label is smaller than the panel's minimum of 100 by 60.
    EXPECT_EQ(panel.panel()->glassGeometry().size(), QSize(100, 60)) << "small content: the panel minimum";
    // escape() closes the panel just as the key does.
    panel.escape();
    EXPECT_FALSE(panel.isShown());
}

// hostAnchor turns a point reported by the tray host into an anchor for origin, here with a 300 by
// 400 panel.
TEST(MenuBarPanel, APointTheTrayHostGivesOpensThePanelAtTheBarsEdge)
{
    const QSize size(300, 400);
    struct Case {
        const char *name;
        QRect visible;
        QPoint at;
        QPoint expected;
    };
    // A click inside a top bar, above the free area's top of 28, places the panel at 28 with no
    // gap. One inside a bottom bar, past the area's end at 760, places it at 760 − 400 = 360. A
    // point within the area opens 6 below it, at 300 + 6. x is the point less 150, held at 1280 −
    // 300 − 8 = 972 on the right.
    const Case cases[] = {
        {"a click in a top bar: just under the bar", {0, 28, 1280, 772}, {600, 12}, {450, 28}},
        {"a click in a bottom bar: just above it", {0, 0, 1280, 760}, {600, 780}, {450, 360}},
        {"a click at the foot of a top bar: just under it", {0, 28, 1280, 772}, {600, 25}, {450, 28}},
        {"a click at the top of a bottom bar: just above it", {0, 0, 1280, 760}, {600, 762}, {450, 360}},
        {"a point on the screen: 6 below it", {0, 28, 1280, 772}, {600, 300}, {450, 306}},
        {"a point at the right edge: kept inside", {0, 28, 1280, 772}, {1270, 12}, {972, 28}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuBarPanel::origin(MenuBarPanel::hostAnchor(c.at, c.visible), size, c.visible), c.expected);
    }
}

// When compositorPlaces answers true, show never calls anchor, and the panel opens even though
// anchor has no rectangle.
TEST(MenuBarPanel, WhereTheCompositorPlacesItTheAnchorIsNotAsked)
{
    SeamTestSupport::ensureApplication();
    auto *content = new QLabel(QStringLiteral("panel"));
    content->setFixedSize(280, 120);
    MenuBarPanel panel(nullptr, content);
    ViewEnv::setReduceMotionOverride(panel.panel(), true);
    int asked = 0;
    panel.anchor = [&asked] {
        ++asked;
        return std::optional<QRect>();
    };
    panel.compositorPlaces = [] {
        return true;
    };
    panel.show();
    ASSERT_TRUE(panel.isShown());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(panel.panel()->glassGeometry().size(), QSize(280, 120));
    panel.close();
}

TEST(MenuBarPanel, OpensWithTheKeysOnItsFirstControlAndIsNoStopOfItsOwn)
{
    SeamTestSupport::ensureApplication();
    auto *content = new QWidget;
    content->setFixedSize(280, 120);
    // The label comes first in the content, so focus passing over it shows that only a control
    // taking focus is chosen.
    auto *label = new QLabel(QStringLiteral("Brantle"), content);
    auto *first = new QPushButton(QStringLiteral("On"), content);
    first->move(0, 40);
    MenuBarPanel panel(nullptr, content);
    ViewEnv::setReduceMotionOverride(panel.panel(), true);
    panel.anchor = [] {
        return std::optional<QRect>(QRect(300, 0, 24, 24));
    };
    panel.show();
    ASSERT_TRUE(panel.isShown());
    // The panel window takes no focus of its own.
    EXPECT_EQ(panel.panel()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(panel.panel()->focusWidget(), first) << "not the label, not the window";
    (void)label;
    panel.close();
}

// Counts the layout requests and paints its widgets receive.
class LayoutAndPaintCount final : public QObject
{
public:
    int requests = 0;
    int paints = 0;

protected:
    // Returning false lets each event through after it is counted.
    bool eventFilter(QObject *, QEvent *event) override
    {
        requests += event->type() == QEvent::LayoutRequest ? 1 : 0;
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST(MenuBarPanel, AnOpenPanelAtRestLaysOutAndPaintsNothingMore)
{
    SeamTestSupport::ensureApplication();
    // content laid out as the tray's is: a column with a word-wrapped line the keys may rest on
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *line = new QLabel(QStringLiteral("No links yet. They show here with where they went and why."));
    line->setWordWrap(true);
    // Click focus lets the label hold the keyboard focus, as the tray's line can.
    line->setFocusPolicy(Qt::ClickFocus);
    column->addWidget(line);
    column->addWidget(new QPushButton(QStringLiteral("Quit")));
    content->setFixedWidth(300);
    MenuBarPanel panel(nullptr, content);
    ViewEnv::setReduceMotionOverride(panel.panel(), true);
    panel.anchor = [] {
        return std::optional<QRect>(QRect(300, 0, 24, 24));
    };
    panel.show();
    ASSERT_TRUE(panel.isShown());
    // Counting starts only once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.panel()));

    LayoutAndPaintCount count;
    // Watches the panel window, the content and the wrapped line.
    for (QWidget *watched : {static_cast<QWidget *>(panel.panel()), content, static_cast<QWidget *>(line)}) {
        watched->installEventFilter(&count);
    }
    // the opening's own layout and first frames settle within a few turns of the event loop
    for (int turn = 0; turn < 10; ++turn) {
        QCoreApplication::processEvents();
    }
    // The counters are cleared once the opening has settled.
    count.requests = 0;
    count.paints = 0;
    for (int turn = 0; turn < 50; ++turn) {
        QCoreApplication::processEvents();
    }
    // A word-wrapped label's height depends on its width, so measuring that never settles would
    // show here as layout requests.
    EXPECT_EQ(count.requests, 0) << "measuring the panel asks for another measure";
    EXPECT_EQ(count.paints, 0) << "a panel at rest draws new frames";
    panel.close();
}

// Where the desktop composites, the window keeps room around the glass for the panel's shadow and draws it there;
// where none does, the window is the glass alone and placed as before.
TEST(MenuBarPanel, TheGlassCastsItsShadowWhereTheDesktopComposites)
{
    SeamTestSupport::ensureApplication();
    for (const bool composited : {true, false}) {
        SCOPED_TRACE(composited ? "composited" : "not composited");
        // The override holds only while the panel is built and is cleared right after, so the
        // panel keeps the choice made at construction.
        GlassSurface::setCompositedOverride(composited);
        auto *content = new QLabel(QStringLiteral("panel"));
        content->setFixedSize(280, 120);
        MenuBarPanel panel(nullptr, content);
        GlassSurface::setCompositedOverride(std::nullopt);
        ViewEnv::setReduceMotionOverride(panel.panel(), true);
        panel.anchor = [] {
            return std::optional<QRect>(QRect(300, 0, 24, 24));
        };
        panel.show();
        ASSERT_TRUE(panel.isShown());
        MenuWindow &window = *panel.panel();
        // The icon's middle, 312, less half of 280 gives x 172, and y is the icon's lower edge,
        // 24, plus 6.
        EXPECT_EQ(window.glassGeometry(), QRect(172, 30, 280, 120)) << "the glass is placed as the panel";
        EXPECT_EQ(content->geometry(), window.contentsRect()) << "the content lies on the glass";
        if (!composited) {
            // Without compositing, the window has no room around it: the window is the glass.
            EXPECT_EQ(window.geometry(), window.glassGeometry());
            continue;
        }
        const QMargins room = window.shadowRoom();
        // There is more room below the glass than above it.
        EXPECT_GT(room.bottom(), room.top()) << "the shadow falls downward";
        const QImage picture = window.grab().toImage();
        const QRect glass = window.contentsRect();
        const auto alphaAt = [&picture](int x, int y) {
            return picture.pixelColor(x, y).alpha();
        };
        // Three pixels under the glass, alpha is above 8; two pixels to its left, above 0; at the
        // window's corner, fully clear.
        EXPECT_GT(alphaAt(glass.center().x(), glass.bottom() + 3), 8) << "a shadow under the glass";
        EXPECT_GT(alphaAt(glass.left() - 2, glass.center().y()), 0) << "and beside it";
        EXPECT_EQ(alphaAt(0, 0), 0) << "fading out before the window's edge";
        panel.close();
    }
}
