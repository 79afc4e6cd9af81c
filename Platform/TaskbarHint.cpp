// Keeps panels out of the task bar and the pager on X11.
#include "Platform/TaskbarHint.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include "Platform/X11Atom.h"

namespace platform::TaskbarHint
{

void skip(QWindow *window)
{
    // only an X11 session's windows carry these states (the offscreen platform may answer for X11 too)
    if (window == nullptr || QGuiApplication::platformName() != QStringLiteral("xcb")) {
        return;
    }
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = X11::atom(connection, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 2> skips{X11::atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
        X11::atom(connection, "_NET_WM_STATE_SKIP_PAGER")};

    // read by the window manager when the window is mapped: added to the states already there
    std::vector<xcb_atom_t> states;
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply != nullptr && reply->format == 32) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        states.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    for (const xcb_atom_t skipAtom : skips) {
        if (std::find(states.begin(), states.end(), skipAtom) == states.end()) {
            states.push_back(skipAtom);
        }
    }
    xcb_change_property(connection,
        XCB_PROP_MODE_REPLACE,
        id,
        state,
        XCB_ATOM_ATOM,
        32,
        static_cast<std::uint32_t>(states.size()),
        states.data());

    // and asked of the window manager for a window already on screen
    if (window->isVisible()) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        message.data.data32[0] = 1; // add
        message.data.data32[1] = skips[0];
        message.data.data32[2] = skips[1];
        message.data.data32[3] = 1; // from an application
        xcb_send_event(connection,
            0,
            root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char *>(&message));
    }
    xcb_flush(connection);
}

} // namespace platform::TaskbarHint
