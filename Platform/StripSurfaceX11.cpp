// StripSurfaceX11: pictures written into an X11 window with one request each, on the toolkit's own connection.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include "Platform/StripSurface.h"

namespace platform
{
namespace
{

// A window's depth and visual, asked once; none when the window is gone.
struct Layout {
    std::uint8_t depth = 0;
    xcb_visualid_t visual = 0;
};

std::optional<Layout> layoutOf(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(connection, window);
    const xcb_get_window_attributes_cookie_t attributesAsked = xcb_get_window_attributes(connection, window);
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(connection, geometryAsked, nullptr);
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, attributesAsked, nullptr);
    std::optional<Layout> layout;
    if (geometry != nullptr && attributes != nullptr) {
        layout = Layout{geometry->depth, attributes->visual};
    }
    std::free(geometry);
    std::free(attributes);
    return layout;
}

// True when a pixel of `layout` is the 32-bit word a premultiplied ARGB picture holds in memory: 8-bit channels
// at the usual places, sent in this machine's own byte order. Any other layout would need converting.
bool writesArgbWords(xcb_connection_t *connection, const Layout &layout)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const bool sameOrder =
        (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == (std::endian::native == std::endian::little);
    if (!sameOrder || (layout.depth != 24 && layout.depth != 32)) {
        return false;
    }
    bool wordPixels = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
        if (formats.data->depth == layout.depth) {
            wordPixels = formats.data->bits_per_pixel == 32;
        }
    }
    if (!wordPixels) {
        return false;
    }
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem > 0; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem > 0; xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
                 xcb_visualtype_next(&visuals)) {
                const xcb_visualtype_t &v = *visuals.data;
                if (v.visual_id == layout.visual) {
                    return v._class == XCB_VISUAL_CLASS_TRUE_COLOR && v.red_mask == 0xff0000U && v.green_mask == 0xff00U
                        && v.blue_mask == 0xffU;
                }
            }
        }
    }
    return false;
}

class X11StripSurface final : public StripSurface
{
public:
    X11StripSurface(QWindow *window, xcb_connection_t *connection, xcb_window_t id, std::uint8_t depth)
        : m_window(window)
        , m_connection(connection)
        , m_id(id)
        , m_depth(depth)
        , m_gc(xcb_generate_id(connection))
    {
        xcb_create_gc(connection, m_gc, id, 0, nullptr);
    }

    ~X11StripSurface() override
    {
        if (qGuiApp != nullptr) {
            xcb_free_gc(m_connection, m_gc);
            xcb_flush(m_connection);
        }
    }

    bool replaces() const override { return true; }

    bool show(const QImage &picture, QPoint position) override
    {
        // a window that went, or was made again under another id, is not written to
        if (!m_window || !m_window->isVisible() || static_cast<xcb_window_t>(m_window->winId()) != m_id) {
            return false;
        }
        const QImage words = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const double scale = words.devicePixelRatio();
        const auto bytes = static_cast<std::uint32_t>(words.sizeInBytes());
        // the request's length counts 4-byte units, with 6 of them before the pixels
        if (words.isNull() || words.bytesPerLine() != words.width() * 4
            || bytes / 4 + 6 > xcb_get_maximum_request_length(m_connection)) {
            return false;
        }
        xcb_put_image(m_connection,
            XCB_IMAGE_FORMAT_Z_PIXMAP,
            m_id,
            m_gc,
            static_cast<std::uint16_t>(words.width()),
            static_cast<std::uint16_t>(words.height()),
            static_cast<std::int16_t>(std::lround(position.x() * scale)),
            static_cast<std::int16_t>(std::lround(position.y() * scale)),
            0,
            m_depth,
            bytes,
            words.constBits());
        // sent now: the toolkit's loop may sleep before it flushes its connection
        return xcb_flush(m_connection) > 0;
    }

private:
    QPointer<QWindow> m_window;
    xcb_connection_t *m_connection;
    xcb_window_t m_id;
    std::uint8_t m_depth;
    xcb_gcontext_t m_gc;
};

} // namespace

std::unique_ptr<StripSurface> x11StripSurface(QWindow *window)
{
    const auto *x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || window == nullptr || !window->handle()) {
        return nullptr;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::optional<Layout> layout = layoutOf(connection, id);
    if (!layout || !writesArgbWords(connection, *layout)) {
        return nullptr;
    }
    return std::make_unique<X11StripSurface>(window, connection, id, layout->depth);
}

} // namespace platform
