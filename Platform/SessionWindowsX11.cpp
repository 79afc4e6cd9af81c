// The X window manager's client list: the processes and classes of the session's windows.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

#include "Platform/SessionWindows.h"
#include "Platform/X11Atom.h"

namespace platform::SessionWindows
{

namespace
{

using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

// Sends a request and waits for its reply, starting at offset 0 and reading at most `words` 32-bit
// units. A failed request gives a null reply, which is released with free.
Reply property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type, std::uint32_t words)
{
    return Reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, words), nullptr),
        &std::free);
}

} // namespace

std::optional<WindowOwners> readX11(const char *display)
{
    int screenNumber = 0;
    // xcb_connect always returns an object, even on failure, so its error state is checked
    // separately.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(display, &screenNumber),
        &xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection.get()) != 0) {
        return std::nullopt;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // Steps to the screen that the display string selected. A number past the last screen leaves
    // rem at 0, which gives none.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return std::nullopt;
    }
    const xcb_atom_t clientList = X11::atom(connection.get(), "_NET_CLIENT_LIST");
    const xcb_atom_t wmPid = X11::atom(connection.get(), "_NET_WM_PID");
    if (clientList == XCB_ATOM_NONE || wmPid == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    // a window manager without the list (or none at all) cannot tell which programs have windows
    const Reply list = property(connection.get(), screens.data->root, clientList, XCB_ATOM_WINDOW, 1U << 16);
    if (!list || list->type != XCB_ATOM_WINDOW || list->format != 32) {
        return std::nullopt;
    }
    const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
    // The value length is in bytes, and each window id is 4 of them.
    const int count = xcb_get_property_value_length(list.get()) / 4;
    std::vector<xcb_get_property_cookie_t> pids;
    std::vector<xcb_get_property_cookie_t> classes;
    // Every request is sent before any reply is awaited, so all windows cost one round trip
    // instead of two per window.
    for (int i = 0; i < count; ++i) {
        pids.push_back(xcb_get_property(connection.get(), 0, windows[i], wmPid, XCB_ATOM_CARDINAL, 0, 1));
        classes.push_back(xcb_get_property(connection.get(), 0, windows[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64));
    }
    WindowOwners owners;
    // A window that has gone away, or that lacks a property, gives a null or mismatched reply.
    // Only that property is skipped.
    for (int i = 0; i < count; ++i) {
        const Reply pid(xcb_get_property_reply(connection.get(), pids[i], nullptr), &std::free);
        if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) == 4) {
            owners.pids.insert(
                static_cast<int>(*static_cast<const std::uint32_t *>(xcb_get_property_value(pid.get()))));
        }
        const Reply names(xcb_get_property_reply(connection.get(), classes[i], nullptr), &std::free);
        if (names && names->format == 8) {
            // the instance and the class, each ended by a NUL
            const auto *text = static_cast<const char *>(xcb_get_property_value(names.get()));
            const std::size_t length = static_cast<std::size_t>(xcb_get_property_value_length(names.get()));
            std::size_t start = 0;
            while (start < length) {
                // strnlen stops at the buffer's end, so a final name without a NUL still ends
                // within it. For example, "xterm\0XTerm\0" (12 bytes) yields "xterm" (0–5), then
                // "XTerm" (6–11), then start reaches 12 and the loop stops.
                const std::size_t end = std::min(length, start + ::strnlen(text + start, length - start));
                owners.addAppName(std::string_view(text + start, end - start));
                start = end + 1;
            }
        }
    }
    return owners;
}

} // namespace platform::SessionWindows
