// The X11 startup-notification "remove" message that ends the busy pointer of a click.
#include "Platform/StartupNotification.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

#include "Platform/X11Atom.h"

namespace platform::StartupNotification
{

// Each double quote or backslash in the ID gets a backslash before it, and the whole is wrapped in
// quotes: the ID a"b gives remove: ID="a\"b".
std::string removeMessage(std::string_view startupId)
{
    std::string message = "remove: ID=\"";
    for (const char c : startupId) {
        if (c == '"' || c == '\\') {
            message += '\\';
        }
        message += c;
    }
    return message + "\"";
}

bool complete(const std::string &startupId)
{
    if (startupId.empty()) {
        return false;
    }
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return false;
    }
    // xcb_connect writes the screen the DISPLAY value names into screenNumber; the loop steps the
    // roots iterator to that screen, and a setup listing fewer screens gives false.
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(display, &screenNumber),
        &xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection.get()) != 0) {
        return false;
    }
    xcb_connection_t *c = connection.get();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return false;
    }
    const xcb_window_t root = screens.data->root;
    // Both atoms are needed: the first chunk travels as _NET_STARTUP_INFO_BEGIN and each later
    // chunk as _NET_STARTUP_INFO.
    const xcb_atom_t begin = X11::atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = X11::atom(c, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE) {
        return false;
    }
    // the messages name a window of the sender; an unmapped one of our own will do
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c,
        XCB_COPY_FROM_PARENT,
        window,
        root,
        -100,
        -100,
        1,
        1,
        0,
        XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT,
        0,
        nullptr);
    // the text with its terminating NUL, 20 bytes a message
    const std::string message = removeMessage(startupId);
    // The NUL ends the text for the receiver. A 30-character message is 31 bytes, so it goes as
    // two events: bytes 0–19 typed begin, then bytes 20–30 typed more, with the last 9 data bytes
    // left zero because each event starts value-initialized.
    const std::size_t length = message.size() + 1;
    for (std::size_t offset = 0; offset < length; offset += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = offset == 0 ? begin : more;
        std::memcpy(event.data.data8, message.c_str() + offset, std::min<std::size_t>(20, length - offset));
        // Every chunk goes to the root window with the property-change mask and without
        // propagation.
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&event));
    }
    // The window is needed only as the sender the events name, so it goes as soon as the last
    // chunk is queued.
    xcb_destroy_window(c, window);
    // a round trip: the messages have left before the connection closes
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return true;
}

} // namespace platform::StartupNotification
