// X11 tests of AreaSelector: dragging out an area, giving the keyboard back and Escape.
#include <cstdlib>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QScreen>

#include "GantrixUI/controls/AreaSelector.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "testsupport/WaitUntil.h"

using gantrix::AreaSelector;
using gantrix::ScreenArea::Rect;

// The display and the application come from the program's one X11 environment.

namespace
{

// True when another X client can take the keyboard, that is when this process holds no grab.
bool keyboardIsFree()
{
    // A second connection to the same display competes with this process's own, so its grab fails
    // while the selector holds the keyboard.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    // A missing reply counts as not free, just like a refused grab.
    xcb_grab_keyboard_reply_t *reply = xcb_grab_keyboard_reply(other,
        xcb_grab_keyboard(other, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool free = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    // Releases the probe's own grab so it is never taken for the selector's.
    xcb_ungrab_keyboard(other, XCB_CURRENT_TIME);
    xcb_disconnect(other);
    return free;
}

} // namespace

TEST(AreaSelectorX11, ADragOverTheScreenGivesTheBottomUpAreaAndLetsTheKeyboardGo)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The drag starts where the pointer already is, so the area's first corner is (100, 100).
    ASSERT_EQ(testsupport::runProgram({"xdotool", "mousemove", "100", "100"}), 0);
    // The outer optional tells whether the callback ran; the inner one holds the area, or nothing
    // on a cancel.
    std::optional<std::optional<Rect>> answer;
    AreaSelector selector;
    selector.pick({QColor(Qt::red), "Drag"}, [&answer](std::optional<Rect> r) {
        answer = r;
    });
    ASSERT_EQ(selector.views().size(), 1U);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return selector.views().front()->isVisible();
    }));
    EXPECT_EQ(selector.views().front()->geometry(), screen);
    // Input is sent only once the selector holds the keyboard.
    ASSERT_TRUE(testsupport::waitUntil([] {
        return !keyboardIsFree();
    }));
    ASSERT_EQ(testsupport::runProgram(
                  {"xdotool", "mousedown", "1", "mousemove", "300", "250", "mousemove", "301", "251", "mouseup", "1"}),
        0);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return answer.has_value();
    }));
    ASSERT_TRUE(answer->has_value());
    // Dragging from (100, 100) to (301, 251) gives width 201 and height 151, and y counts up from
    // the bottom edge, so on a 768-high screen it is 768 - 251 = 517.
    EXPECT_EQ(**answer, (Rect{100, double(screen.height() - 251), 201, 151}));
    EXPECT_TRUE(keyboardIsFree());
}

TEST(AreaSelectorX11, EscapeFromTheKeyboardCancels)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    std::optional<std::optional<Rect>> answer;
    AreaSelector selector;
    selector.pick({}, [&answer](std::optional<Rect> r) {
        answer = r;
    });
    ASSERT_TRUE(testsupport::waitUntil([] {
        return !keyboardIsFree();
    }));
    // Escape is sent only after the grab, so it reaches the selector.
    ASSERT_EQ(testsupport::runProgram({"xdotool", "key", "Escape"}), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return answer.has_value();
    }));
    // A call with no area is how a cancel shows.
    EXPECT_FALSE(answer->has_value());
    EXPECT_TRUE(keyboardIsFree());
}
