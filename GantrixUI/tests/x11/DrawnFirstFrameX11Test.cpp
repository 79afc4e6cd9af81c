// X11 tests of DrawnFirstFrame: a window mapped while the program is busy shows its own picture, not black.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QColor>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include "GantrixUI/glass/DrawnFirstFrame.h"
#include "Platform/tests/x11/XvfbSession.h"

// The display and the application come from the program's one X11 environment.

namespace
{

/// What the screen shows at `point` of `window` once the server has mapped it, asked over a connection of our own
/// and without returning to this program's event loop, so nothing this program draws after showing it can arrive.
/// None when the window did not map within a few seconds.
std::optional<QColor> screenOnceMapped(QWidget &window, QPoint point)
{
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const auto id = static_cast<xcb_window_t>(window.winId());
    std::optional<QColor> shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // each round trip waits on the server: the window maps within a few of them
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        xcb_get_window_attributes_reply_t *state =
            xcb_get_window_attributes_reply(other, xcb_get_window_attributes(other, id), nullptr);
        const bool viewable = state != nullptr && state->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(state);
        if (!viewable) {
            continue;
        }
        xcb_translate_coordinates_reply_t *at =
            xcb_translate_coordinates_reply(other, xcb_translate_coordinates(other, id, root, 0, 0), nullptr);
        if (at == nullptr) {
            continue;
        }
        xcb_get_image_reply_t *image = xcb_get_image_reply(other,
            xcb_get_image(other,
                XCB_IMAGE_FORMAT_Z_PIXMAP,
                root,
                static_cast<std::int16_t>(at->dst_x + point.x()),
                static_cast<std::int16_t>(at->dst_y + point.y()),
                1,
                1,
                ~0U),
            nullptr);
        std::free(at);
        if (image != nullptr && xcb_get_image_data_length(image) >= 4) {
            const std::uint8_t *pixel = xcb_get_image_data(image);
            shown = QColor(pixel[2], pixel[1], pixel[0]);
        }
        std::free(image);
    }
    xcb_disconnect(other);
    return shown;
}

} // namespace

TEST(DrawnFirstFrameX11, AWindowMappedBeforeItDrawsShowsItsOwnPicture)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    gantrix::DrawnFirstFrame::install();
    struct Case {
        const char *name;
        QSize size;
        QSize resizedBeforeShowing; // empty: shown at its first size
    };
    const Case cases[] = {
        {"as made", {160, 90}, {}},
        {"resized as it shows", {60, 40}, {200, 120}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // a colour the server never shows by itself, over a window with a child drawn on it
        QWidget window(nullptr, Qt::FramelessWindowHint);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(200, 40, 90));
        window.setPalette(palette);
        window.resize(c.size);
        auto *child = new QWidget(&window);
        QPalette childPalette = child->palette();
        childPalette.setColor(QPalette::Window, QColor(30, 160, 70));
        child->setPalette(childPalette);
        child->setAutoFillBackground(true);
        child->setGeometry(0, 0, 20, 20);
        window.show();
        if (c.resizedBeforeShowing.isValid()) {
            window.resize(c.resizedBeforeShowing);
        }
        xcb_flush(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection());

        const QSize size = window.size();
        const std::optional<QColor> ground = screenOnceMapped(window, {size.width() - 5, size.height() - 5});
        ASSERT_TRUE(ground.has_value()) << "the window did not map";
        EXPECT_EQ(ground->rgb(), QColor(200, 40, 90).rgb());
        EXPECT_EQ(screenOnceMapped(window, {10, 10}).value_or(QColor()).rgb(), QColor(30, 160, 70).rgb());
        window.close();
    }
}
