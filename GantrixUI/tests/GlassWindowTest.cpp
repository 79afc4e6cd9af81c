// Tests of GlassWindow: reshowing, close actions and gates, Escape, placement, sizing and padding.
#include "GantrixUI/glass/GlassWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "GantrixUI/foundation/Look.h"
#include "SeamTestSupport.h"
#include "testsupport/WaitUntil.h"

using namespace gantrix;

namespace
{

// The application member is initialised first through a comma expression, so a QApplication exists
// before anything else here runs. built counts how often the builder ran; closes and ran record
// which close actions fired.
struct Shown {
    bool application = (SeamTestSupport::ensureApplication(), true);
    int built = 0;
    int closes = 0;
    std::vector<std::string> ran;

    // The returned builder captures this, so the Shown must outlive every show that uses it. The
    // fixed 120-point label is what the window height follows.
    GlassWindow::Builder builder()
    {
        return [this](QWidget *) {
            ++built;
            auto *label = new QLabel(QStringLiteral("content"));
            label->setFixedHeight(120);
            return label;
        };
    }
};

// The key press goes straight to the window, skipping focus routing, and no release follows it.
void press(QWidget *window, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(window, &event);
}

} // namespace

TEST(GlassWindow, SecondShowOnlyRetitlesAndKeepsContent)
{
    Shown s;
    // Nothing exists until the first show, so window() is null and the window is not visible.
    GlassWindow glass(false, false);
    EXPECT_EQ(glass.window(), nullptr);
    EXPECT_FALSE(glass.isVisible());
    glass.show(QStringLiteral("One"), {}, {}, s.builder(), 400, 300);
    ASSERT_NE(glass.window(), nullptr);
    EXPECT_TRUE(glass.isVisible());
    EXPECT_TRUE(glass.hosted());
    EXPECT_EQ(glass.window()->width(), 400);
    // A show while the window is open only retitles it: the builder does not run again (built
    // stays 1), and the new 900 × 900 size is ignored.
    glass.show(QStringLiteral("Two"), {}, {}, s.builder(), 900, 900);
    EXPECT_EQ(s.built, 1);
    EXPECT_EQ(glass.window()->windowTitle(), QStringLiteral("Two"));
    EXPECT_EQ(glass.window()->width(), 400);
}

TEST(GlassWindow, ShowingAMinimisedWindowBringsItBackAsItWas)
{
    Shown s;
    struct Case {
        const char *name;
        Qt::WindowStates before; ///< besides minimised
    };
    // The window is minimised on top of each state. Showing it again must restore it and keep the
    // maximised flag exactly as it was.
    for (const Case &c : {Case{"normal", Qt::WindowNoState}, Case{"maximised", Qt::WindowMaximized}}) {
        SCOPED_TRACE(c.name);
        GlassWindow glass(true, false);
        glass.show(QStringLiteral("Settings"), {}, {}, s.builder(), 400, 300);
        glass.window()->setWindowState(c.before | Qt::WindowMinimized);
        ASSERT_TRUE(glass.window()->isMinimized());
        glass.show(QStringLiteral("Settings"), {}, {}, s.builder(), 400, 300);
        EXPECT_FALSE(glass.window()->isMinimized());
        EXPECT_TRUE(glass.window()->isVisible());
        EXPECT_EQ(glass.window()->windowState().testFlag(Qt::WindowMaximized), c.before.testFlag(Qt::WindowMaximized));
    }
}

TEST(GlassWindow, CloseActionRunsOnceAndContentIsBuiltAnew)
{
    Shown s;
    GlassWindow glass(false, true);
    glass.show(
        QStringLiteral("W"),
        [&] {
            s.ran.push_back("A");
        },
        {},
        s.builder(),
        300,
        200);
    const QPoint placed(40, 50);
    glass.window()->move(placed);
    // Guarded pointers are used so the test can see whether the window and its content get
    // deleted.
    const QPointer<EscapeWindow> first = glass.window();
    const QPointer<QLabel> content = first->findChild<QLabel *>();
    ASSERT_NE(content, nullptr);
    // Drawing a shadow puts an image in a cache. After the close, the same call must return a new
    // cacheKey, which proves the cache was emptied.
    const QImage shadow = Look::shadowImage(QSizeF(40, 30), 8, softShadow(Qt::black), 1);
    glass.close();
    EXPECT_FALSE(glass.isVisible());
    EXPECT_FALSE(glass.hosted());
    EXPECT_EQ(s.ran, std::vector<std::string>{"A"});
    // Delivering the deferred deletes runs the content's deleteLater, so the QPointer to it reads
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(glass.window(), first.data()) << "the window is kept for the next show";
    EXPECT_EQ(content, nullptr) << "its content goes with the close";
    EXPECT_NE(Look::shadowImage(QSizeF(40, 30), 8, softShadow(Qt::black), 1).cacheKey(), shadow.cacheKey())
        << "and so do the images drawn for it";

    glass.show(QStringLiteral("W"), {}, {}, s.builder(), 300, 200);
    EXPECT_EQ(glass.window(), first.data());
    EXPECT_EQ(glass.window()->findChildren<QLabel *>().size(), 1) << "one content, built anew";
    // The window keeps the spot it was moved to on its second show; it is not re-centred.
    EXPECT_EQ(glass.window()->pos(), placed) << "a window shown again is not centred again";
    EXPECT_EQ(s.built, 2);
    glass.close();
    EXPECT_EQ(s.ran, std::vector<std::string>{"A"});
    // A second close on a closed window must not run "A" again.
    glass.close(); // a closed window: nothing
    glass.show(
        QStringLiteral("W"),
        [&] {
            s.ran.push_back("B");
        },
        {},
        s.builder(),
        300,
        200);
    // A close through the window itself runs the action given by the latest show that opened it,
    // here "B".
    glass.window()->performClose();
    EXPECT_EQ(s.ran, (std::vector<std::string>{"A", "B"}));
}

TEST(GlassWindow, GateAndEscapeDecideUserCloses)
{
    Shown s;
    bool allow = false;
    GlassWindow glass(false, true);
    glass.show(
        QStringLiteral("W"),
        [&] {
            ++s.closes;
        },
        [&] {
            return allow;
        },
        s.builder(),
        300,
        200);
    press(glass.window(), Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(glass.isVisible()) << "the gate said no";
    // A close from the window itself goes through the gate too, so it is refused while allow is
    // false.
    glass.window()->close(); // the desktop's close button
    EXPECT_TRUE(glass.isVisible());
    allow = true;
    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool closes;
    };
    // Only a bare Escape closes. Shift, Alt, Control and even the keypad modifier leave the window
    // open.
    for (const Case &c : {Case{Qt::ShiftModifier, false},
             Case{Qt::AltModifier, false},
             Case{Qt::ControlModifier, false},
             Case{Qt::KeypadModifier, false},
             Case{Qt::NoModifier, true}}) {
        SCOPED_TRACE(static_cast<int>(c.modifiers));
        // This show is a plain retitle while the window is still open, and it reopens the window
        // after an Escape has closed it.
        glass.show(QStringLiteral("W"), {}, {}, s.builder(), 300, 200);
        press(glass.window(), Qt::Key_Escape, c.modifiers);
        EXPECT_EQ(glass.isVisible(), !c.closes);
    }
    allow = false;
    glass.show(QStringLiteral("W"), {}, {}, s.builder(), 300, 200);
    glass.close();
    EXPECT_FALSE(glass.isVisible()) << "close() does not ask the gate";
    // The count ends at 1. The bare Escape runs the action from the first show, because every
    // later show reached a window that was still open, and the final show passes no action.
    EXPECT_EQ(s.closes, 1);
}

TEST(GlassWindow, EscapeDoesNothingUnlessAsked)
{
    Shown s;
    GlassWindow glass(false, false);
    glass.show(QStringLiteral("W"), {}, {}, s.builder(), 300, 200);
    press(glass.window(), Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(glass.isVisible());
}

TEST(GlassWindow, AFramelessWindowDrawsItsCloseButtonOnTopThenRests)
{
    Shown s;
    // The third argument false gives a window without the desktop's title bar.
    GlassWindow glass(false, true, false);
    glass.show(QStringLiteral("W"), {}, {}, s.builder(), 300, 200);
    EscapeWindow *window = glass.window();
    ASSERT_TRUE(window->frameless());
    auto *button = window->findChild<QToolButton *>();
    ASSERT_NE(button, nullptr);
    // A Qt child paints over its earlier siblings, so being the last child keeps the button above
    // the content.
    EXPECT_EQ(window->children().back(), button) << "the content hides the close button";
    // The filter counts paint events and returns false, so the window still receives and handles
    // every paint.
    struct PaintCount final : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } count;
    window->installEventFilter(&count);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return count.paints > 0;
        },
        std::chrono::milliseconds(5000)));
    EXPECT_FALSE(button->icon().isNull());
    // drawn once, it paints again only when something changes: a window that keeps repainting itself burns the
    // processor and keeps the compositor's buffers busy
    QCoreApplication::sendPostedEvents();
    const int drawn = count.paints;
    // Five rounds of posted events and event processing give any repaint the window scheduled for
    // itself time to show up in the count.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(count.paints, drawn);
}

TEST(GlassWindow, AFramelessWindowOpensWithTheContentsFocusAndReachesCloseByTab)
{
    // what the content holds and the control it focused itself, if any
    struct Case {
        const char *name;
        int controls;
        int chosen;
    };
    const Case cases[] = {
        {"the content's own choice", 2, 1},
        {"the content's first control", 2, -1},
        {"no control: the window", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Shown s;
        std::vector<QPointer<QPushButton>> controls;
        GlassWindow glass(false, false, false);
        glass.show(
            QStringLiteral("W"),
            {},
            {},
            [&](QWidget *) {
                auto *content = new QWidget;
                auto *layout = new QVBoxLayout(content);
                for (int i = 0; i < c.controls; ++i) {
                    controls.emplace_back(new QPushButton(QStringLiteral("Control %1").arg(i), content));
                    layout->addWidget(controls.back());
                }
                if (c.chosen >= 0) {
                    // The focus is set inside the builder, before the window exists, and the
                    // window must honour that choice when it opens.
                    controls[static_cast<std::size_t>(c.chosen)]->setFocus();
                }
                return content;
            },
            300,
            200);
        EscapeWindow *window = glass.window();
        auto *close = window->findChild<QToolButton *>();
        ASSERT_NE(close, nullptr);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The expected focus is the content's own choice first, then its first control, and the
        // window itself when the content has no control.
        QWidget *expected = c.chosen >= 0 ? controls[static_cast<std::size_t>(c.chosen)].data()
            : c.controls > 0              ? controls.front().data()
                                          : static_cast<QWidget *>(window);
        EXPECT_EQ(QApplication::focusWidget(), expected);

        // a Return or Space as the window opens presses no close
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(glass.isVisible());

        // Tab reaches the close button, and a press there closes
        for (int i = 0; i <= c.controls && QApplication::focusWidget() != close; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), close);
        QTest::keyClick(close, Qt::Key_Space);
        EXPECT_FALSE(glass.isVisible());
    }
}

// Going by the cases, a null result means the frame needs no change. The content height is rounded
// up first. The frame is then clamped into the available area: 2000 shrinks to the 1000 available
// with the top at 30, and 800 + 300 overruns the bottom at 1030, so the top moves up to 730.
TEST(GlassWindow, FittedFrameKeepsTopAndStaysOnScreen)
{
    const QRect available(0, 30, 1200, 1000);
    struct Case {
        const char *name;
        QRect frame;
        double content;
        std::optional<QRect> expected;
    };
    const Case cases[] = {
        // the content height is rounded up before the half-point tolerance applies
        {"399.2 rounds to the same height", {100, 100, 400, 400}, 399.2, std::nullopt},
        {"grows by 0.4: a whole point more", {100, 100, 400, 400}, 400.4, QRect(100, 100, 400, 401)},
        {"grows by 0.6: top kept", {100, 100, 400, 400}, 400.6, QRect(100, 100, 400, 401)},
        {"height 0: unchanged", {100, 100, 400, 400}, 0, std::nullopt},
        {"taller than the screen", {100, 100, 400, 400}, 2000, QRect(100, 30, 400, 1000)},
        {"near the bottom: moved up", {100, 800, 400, 200}, 300, QRect(100, 730, 400, 300)},
        {"top above the screen: moved down", {100, 0, 400, 200}, 300, QRect(100, 30, 400, 300)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GlassWindow::fittedFrame(c.frame, c.content, available), c.expected);
    }
    // With no available area there is nothing to clamp against, so the frame keeps its y of -500
    // and only takes the new height.
    EXPECT_EQ(GlassWindow::fittedFrame({0, -500, 10, 10}, 40, std::nullopt), QRect(0, -500, 10, 40));
}

TEST(GlassWindow, ANewWindowStandsInTheMiddleAcrossAndALittleAboveTheMiddle)
{
    const QRect available(0, 30, 1200, 930);
    struct Case {
        const char *name;
        QRect frame;
        QRect expected;
    };
    // The width is always centred across the area. The taller frame gets x = (1200 - 300) / 2 =
    // 450. The wider frame gets x = (1200 - 1300) / 2 = -50 and y = 30 + (930 - 30) / 3 = 330.
    const Case cases[] = {
        // 930 - 330 = 600 left over: 200 above, 400 below
        {"a third of the room above", {0, 0, 400, 330}, {400, 230, 400, 330}},
        {"as tall as the room: at its top", {500, 500, 200, 930}, {500, 30, 200, 930}},
        {"taller than the room: at its top", {0, 0, 300, 1000}, {450, 30, 300, 1000}},
        {"wider than the room: its middle on the room's", {0, 0, 1300, 30}, {-50, 330, 1300, 30}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GlassWindow::centredFrame(c.frame, available), c.expected);
    }

    // the window shown for the first time stands there on the screen under the pointer
    Shown s;
    GlassWindow glass(false, false);
    glass.show(QStringLiteral("W"), {}, {}, s.builder(), 400, 300);
    // The first show places the window on the screen under the pointer, so the checks below are
    // made against that screen's available area.
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    ASSERT_NE(screen, nullptr);
    const QRect frame = glass.window()->geometry();
    const QRect room = screen->availableGeometry();
    EXPECT_EQ(frame.center().x(), room.center().x());
    EXPECT_LT(frame.center().y(), room.center().y()) << "above the middle";
    EXPECT_EQ(frame.topLeft(), GlassWindow::centredFrame(QRect(0, 0, 400, 300), room).topLeft());
}

TEST(GlassWindow, EveryWindowTakesAPressOnItsBackgroundAsADrag)
{
    Shown s;
    struct Case {
        const char *name;
        bool decorated;
        Qt::MouseButton button;
        bool taken;
    };
    const Case cases[] = {
        {"with the desktop's title bar", true, Qt::LeftButton, true},
        {"frameless", false, Qt::LeftButton, true},
        {"the right button moves nothing", true, Qt::RightButton, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlassWindow glass(false, false, c.decorated);
        glass.show(QStringLiteral("W"), {}, {}, s.builder(), 300, 200);
        EscapeWindow *window = glass.window();
        ASSERT_EQ(window->frameless(), !c.decorated);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // a press on the label, which has no use for it: the window behind it starts the move
        auto *label = window->findChild<QLabel *>();
        ASSERT_NE(label, nullptr);
        // The press lands on the label at (5, 5). When the event comes back accepted, the window
        // has taken the press as the start of a move. The right button must leave the event
        // unaccepted.
        QMouseEvent press(QEvent::MouseButtonPress,
            QPointF(5, 5),
            label->mapToGlobal(QPointF(5, 5)),
            c.button,
            c.button,
            Qt::NoModifier);
        QApplication::sendEvent(label, &press);
        EXPECT_EQ(press.isAccepted(), c.taken);
        // Closing the window keeps each case's window from sitting under the next one's press.
        glass.close();
    }
}

TEST(GlassWindow, FollowsContentHeightUnlessResizable)
{
    Shown s;
    QLabel *label = nullptr;
    const GlassWindow::Builder build = [&](QWidget *) {
        label = new QLabel(QStringLiteral("grows"));
        label->setFixedHeight(150);
        return label;
    };
    // a window that is not resizable declares each fitted size as fixed, so tiling window managers float it
    GlassWindow fixed(false, false);
    fixed.show(QStringLiteral("F"), {}, {}, build, 300, 500);
    EXPECT_EQ(fixed.window()->height(), 150);
    EXPECT_EQ(fixed.window()->minimumSize(), QSize(300, 150));
    EXPECT_EQ(fixed.window()->maximumSize(), QSize(300, 150));
    label->setFixedHeight(220);
    // Delivering the posted events runs the layout request from the new fixed height, so the
    // window refits to 220.
    QApplication::sendPostedEvents();
    EXPECT_EQ(fixed.window()->height(), 220);
    EXPECT_EQ(fixed.window()->minimumSize(), QSize(300, 220));
    EXPECT_EQ(fixed.window()->maximumSize(), QSize(300, 220));

    GlassWindow resizable(true, false);
    resizable.show(QStringLiteral("R"), {}, {}, build, 300, 500);
    label->setFixedHeight(100);
    QApplication::sendPostedEvents();
    // A resizable window keeps the 500 it was shown with and ignores the content's new height.
    EXPECT_EQ(resizable.window()->height(), 500);
}

TEST(HostedPanel, FittingSizeRoundsUpWithMinimum)
{
    // Each side is rounded up and then raised to at least 100 × 60. So 230.2 × 40 becomes 231 ×
    // 60, and 100.5 × 60.01 becomes 101 × 61.
    EXPECT_EQ(HostedPanel::fittingSize(QSizeF(0, 0)), QSize(100, 60));
    EXPECT_EQ(HostedPanel::fittingSize(QSizeF(230.2, 40)), QSize(231, 60));
    EXPECT_EQ(HostedPanel::fittingSize(QSizeF(100.5, 60.01)), QSize(101, 61));
}

TEST(WindowPadding, MarginsAndHairline)
{
    // With the flag off, the top is 0 and the other sides are 18, though 8 is passed. With it on,
    // the top is 18 and the other three sides take the given 36.
    EXPECT_EQ(WindowPadding::margins(false, 8), QMargins(18, 0, 18, 18));
    EXPECT_EQ(WindowPadding::margins(true, 36), QMargins(36, 18, 36, 36));
}
