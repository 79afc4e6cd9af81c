// The X11 clipboard read on a connection of its own, never more of it than a link could use.
#include "Platform/X11Clipboard.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>

#include <xcb/xcb.h>

#include "Platform/WaitReadable.h"
#include "Platform/X11Atom.h"
#include "Platform/X11Window.h"

namespace platform::X11Clipboard
{

namespace
{

using Clock = std::chrono::steady_clock;
using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;
using Property = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

// The first event `wanted` takes, others dropped; none when it does not come by `deadline` or the connection breaks.
Event waitFor(xcb_connection_t *connection,
    Clock::time_point deadline,
    const std::function<bool(const xcb_generic_event_t &)> &wanted)
{
    xcb_flush(connection);
    for (;;) {
        while (xcb_generic_event_t *next = xcb_poll_for_event(connection)) {
            Event event(next, &std::free);
            if (wanted(*event)) {
                return event;
            }
        }
        if (xcb_connection_has_error(connection) != 0) {
            return Event(nullptr, &std::free);
        }
        if (!waitReadable(xcb_get_file_descriptor(connection), deadline)) {
            return Event(nullptr, &std::free);
        }
    }
}

// The kind of an event, whether the server or another client (SendEvent) sent it.
std::uint8_t kind(const xcb_generic_event_t &event)
{
    return event.response_type & 0x7F;
}

// What the selection's owner handed over: the type it named, and its bytes, at most one word past the limit.
struct Handed {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::string bytes;
};

// A read of `property` on `window`, at most `limit` bytes and one word more (the sign that there was more).
Property fetch(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, std::size_t limit)
{
    const auto words = static_cast<std::uint32_t>(limit / 4 + 1);
    return Property(xcb_get_property_reply(connection,
                        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
                        nullptr),
        &std::free);
}

void append(std::string &bytes, const xcb_get_property_reply_t &reply)
{
    const int length = xcb_get_property_value_length(&reply);
    if (length > 0) {
        bytes.append(static_cast<const char *>(xcb_get_property_value(&reply)), static_cast<std::size_t>(length));
    }
}

// The text the owner put on `property` of `window`, read up to the limit; an owner handing it in pieces (INCR) is read
// piece by piece and left as soon as the pieces pass the limit. None when the pieces stop coming by `deadline`.
std::optional<Handed> take(xcb_connection_t *connection,
    xcb_window_t window,
    xcb_atom_t property,
    xcb_atom_t incr,
    Clock::time_point deadline)
{
    const Property first = fetch(connection, window, property, ClipboardText::maxBytes);
    if (!first) {
        return std::nullopt;
    }
    Handed handed{first->type, {}};
    if (first->type != incr) {
        append(handed.bytes, *first);
        // the owner may leave the property to us only once it is gone
        xcb_delete_property(connection, window, property);
        xcb_flush(connection);
        return handed;
    }
    // deleting the announcement asks for the first piece; each piece read and deleted asks for the next
    xcb_delete_property(connection, window, property);
    for (;;) {
        const Event event = waitFor(connection, deadline, [window, property](const xcb_generic_event_t &event) {
            const auto &change = reinterpret_cast<const xcb_property_notify_event_t &>(event);
            return kind(event) == XCB_PROPERTY_NOTIFY && change.window == window && change.atom == property
                && change.state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!event) {
            return std::nullopt;
        }
        const Property piece = fetch(connection, window, property, ClipboardText::maxBytes - handed.bytes.size());
        if (!piece) {
            return std::nullopt;
        }
        handed.type = piece->type;
        append(handed.bytes, *piece);
        xcb_delete_property(connection, window, property);
        xcb_flush(connection);
        // an empty piece ends the text; past the limit the rest is of no use and is left unread
        if (xcb_get_property_value_length(piece.get()) == 0 || handed.bytes.size() > ClipboardText::maxBytes) {
            return handed;
        }
    }
}

// STRING is Latin-1.
std::string utf8FromLatin1(std::string_view latin1)
{
    std::string utf8;
    utf8.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8.push_back(c);
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

ClipboardRead ownerSilent()
{
    return ClipboardRead{ClipboardRead::Outcome::ownerSilent,
        {},
        "the clipboard's owner did not hand its text over in time"};
}

} // namespace

std::optional<ClipboardRead> read(const std::string &display, std::chrono::milliseconds budget)
{
    const Clock::time_point deadline = Clock::now() + budget;
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(
        xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber),
        &xcb_disconnect);
    xcb_connection_t *connection = owned.get();
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        return std::nullopt;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return std::nullopt;
    }
    const xcb_atom_t clipboard = X11::atom(connection, "CLIPBOARD");
    const xcb_atom_t property = X11::atom(connection, "BRANTLE_CLIPBOARD");
    const xcb_atom_t incr = X11::atom(connection, "INCR");
    if (clipboard == XCB_ATOM_NONE || property == XCB_ATOM_NONE || incr == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr),
        &std::free);
    if (!owner) {
        return std::nullopt;
    }
    if (owner->owner == XCB_WINDOW_NONE) {
        return ClipboardRead{ClipboardRead::Outcome::empty, {}, {}};
    }
    // the owner writes the text on a window of ours, and its pieces are told as changes of its property
    const xcb_window_t window =
        platform::X11::hiddenWindow(connection, screens.data->root, XCB_EVENT_MASK_PROPERTY_CHANGE);
    // text as UTF-8, then Latin-1, then whatever the owner calls text, then a list of links
    static constexpr std::array<std::string_view, 4> targets{"UTF8_STRING", "STRING", "TEXT", "text/uri-list"};
    for (const std::string_view name : targets) {
        const xcb_atom_t target = X11::atom(connection, name);
        if (target == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        xcb_convert_selection(connection, window, clipboard, target, property, XCB_CURRENT_TIME);
        const Event event =
            waitFor(connection, deadline, [window, clipboard, target](const xcb_generic_event_t &event) {
                const auto &notify = reinterpret_cast<const xcb_selection_notify_event_t &>(event);
                return kind(event) == XCB_SELECTION_NOTIFY && notify.requestor == window
                    && notify.selection == clipboard && notify.target == target;
            });
        if (!event) {
            return ownerSilent();
        }
        // none: the owner has no text of this type
        if (reinterpret_cast<const xcb_selection_notify_event_t &>(*event).property == XCB_ATOM_NONE) {
            continue;
        }
        std::optional<Handed> handed = take(connection, window, property, incr, deadline);
        if (!handed) {
            return ownerSilent();
        }
        if (handed->bytes.size() > ClipboardText::maxBytes) {
            handed->bytes.resize(ClipboardText::maxBytes);
        }
        const std::string text = handed->type == XCB_ATOM_STRING ? utf8FromLatin1(handed->bytes) : handed->bytes;
        return ClipboardRead{ClipboardRead::Outcome::text, ClipboardText::textOf(name, text), {}};
    }
    return ClipboardRead{ClipboardRead::Outcome::noText, {}, {}};
}

} // namespace platform::X11Clipboard
