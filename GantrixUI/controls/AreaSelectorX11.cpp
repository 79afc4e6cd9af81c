// The X11 side of the area selector: reading the active window and handing focus back to it.
#include "GantrixUI/controls/AreaSelectorX11.h"

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include <QGuiApplication>

#include "Platform/X11Atom.h"

namespace gantrix::AreaSelectorX11
{

namespace
{

// Gives Qt's own XCB connection, or null without a QGuiApplication or when the app is not running
// on X11. Both public functions then do nothing.
xcb_connection_t *connection()
{
    const auto *const x11 =
        qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t root(xcb_connection_t *connection)
{
    // Takes the root of the first screen in the setup's list only.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

} // namespace

std::optional<quint64> activeWindow()
{
    xcb_connection_t *const x = connection();
    if (x == nullptr) {
        return std::nullopt;
    }
    const xcb_atom_t active = platform::X11::atom(x, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    // Requests one 32-bit item (the length counts 4-byte units) of type WINDOW without deleting
    // the property, and blocks for the reply. Errors are not collected here, so a failure shows
    // only as a null reply.
    xcb_get_property_reply_t *const reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, root(x), active, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::optional<quint64> window;
    // Reads the id only when the window manager set the property with the WINDOW type and at least
    // 4 bytes.
    if (reply != nullptr && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) >= 4) {
        const auto id = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
        if (id != XCB_WINDOW_NONE) {
            window = id;
        }
    }
    // XCB allocates the reply with malloc, so the caller frees it; free on null does nothing.
    std::free(reply);
    return window;
}

void activate(quint64 window)
{
    xcb_connection_t *const x = connection();
    if (x == nullptr) {
        return;
    }
    // Zero-filled, so the unused data words stay 0.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = platform::X11::atom(x, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 1; // an application's request
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks, so the window manager receives the request
    // rather than the target window.
    xcb_send_event(x,
        0,
        root(x),
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char *>(&message));
    // Pushes the request out of XCB's buffer at once, since nothing else here would flush it.
    xcb_flush(x);
}

} // namespace gantrix::AreaSelectorX11
