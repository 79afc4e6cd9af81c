// The window's own picture as its X11 background, so a window mapped under load shows its face at once.
#include "Platform/FirstFrame.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

namespace platform::FirstFrame
{

namespace
{

xcb_connection_t *x11Connection()
{
    // the offscreen platform may answer for X11 too: only an X11 session's windows have a background
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        return nullptr;
    }
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

/// How many bits a pixel of `depth` takes in the server's images (32 for the depths of 24 and 32 of every server
/// we meet); 0 when the server lists no such depth.
int bitsPerPixel(xcb_connection_t *connection, std::uint8_t depth)
{
    xcb_format_iterator_t formats = xcb_setup_pixmap_formats_iterator(xcb_get_setup(connection));
    for (; formats.rem > 0; xcb_format_next(&formats)) {
        if (formats.data->depth == depth) {
            return formats.data->bits_per_pixel;
        }
    }
    return 0;
}

} // namespace

bool wanted()
{
    return x11Connection() != nullptr;
}

void show(QWindow *window, const QImage &picture)
{
    xcb_connection_t *connection = x11Connection();
    if (window == nullptr || connection == nullptr || picture.isNull()) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (geometry == nullptr) {
        return;
    }
    const std::uint8_t depth = geometry->depth;
    std::free(geometry);
    // a true-colour window of 24 or 32 bits takes the picture's bytes as they are (little-endian ARGB, premultiplied)
    if ((depth != 24 && depth != 32) || bitsPerPixel(connection, depth) != 32
        || xcb_get_setup(connection)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return;
    }
    const QImage pixels =
        picture.convertToFormat(depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const auto width = static_cast<std::uint16_t>(std::min(pixels.width(), 0xffff));
    const auto height = static_cast<std::uint16_t>(std::min(pixels.height(), 0xffff));

    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, depth, pixmap, id, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    // in bands of rows that fit one request (the request header takes 24 bytes)
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t maxBytes = static_cast<std::size_t>(xcb_get_maximum_request_length(connection)) * 4 - 24;
    const int band = std::max(1, static_cast<int>(maxBytes / stride));
    for (int top = 0; top < height; top += band) {
        const int rows = std::min(band, height - top);
        xcb_put_image(connection,
            XCB_IMAGE_FORMAT_Z_PIXMAP,
            pixmap,
            gc,
            width,
            static_cast<std::uint16_t>(rows),
            0,
            static_cast<std::int16_t>(top),
            0,
            depth,
            static_cast<std::uint32_t>(stride * rows),
            pixels.constScanLine(top));
    }
    xcb_free_gc(connection, gc);
    const std::uint32_t background = pixmap;
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXMAP, &background);
    // the window keeps its background; the name is not needed any more
    xcb_free_pixmap(connection, pixmap);
    xcb_flush(connection);
}

void clear(QWindow *window)
{
    xcb_connection_t *connection = x11Connection();
    if (window == nullptr || connection == nullptr || window->handle() == nullptr) {
        return;
    }
    const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(connection, static_cast<xcb_window_t>(window->winId()), XCB_CW_BACK_PIXMAP, &none);
    xcb_flush(connection);
}

} // namespace platform::FirstFrame
