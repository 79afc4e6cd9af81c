// A clipboard owner for the X11 tests: takes the CLIPBOARD selection of the X server named by DISPLAY and serves its
// text to whoever asks, until the selection passes to someone else or the process is ended.
//
//     x11-clipboard-owner [--type TARGET]... [--silent] [--endless] [--whole] [--pad N] TEXT
//
// --type: a target offered (repeatable; default UTF8_STRING and STRING). --silent: takes each request and never
// answers it, as a stuck application would. --endless: hands the text over in pieces (INCR), then pieces of "a" for
// as long as the reader asks for more. --pad: N bytes of "a" after TEXT. A text longer than one piece (64 KiB) is
// handed over in pieces, as owners do, unless --whole puts it on the property at once. Prints "ready" on its own line
// once it owns the selection. Exit status 0 when the selection passed to someone else, 2 when the X server could not
// be reached.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "Platform/X11Window.h"
#include "testsupport/ClipboardOwnerOptions.h"

namespace
{

constexpr std::size_t piece = 64 * 1024;

xcb_atom_t atom(xcb_connection_t *connection, const std::string &name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// One reader's transfer in pieces: where it reads, and how far it got.
struct Transfer {
    xcb_atom_t property = XCB_ATOM_NONE;
    xcb_atom_t type = XCB_ATOM_NONE;
    std::size_t offset = 0;
    bool ended = false;
};

struct Owner {
    xcb_connection_t *connection = nullptr;
    testsupport::ClipboardOwnerOptions options;
    std::vector<xcb_atom_t> targets;
    xcb_atom_t incr = XCB_ATOM_NONE;
    xcb_atom_t targetsAtom = XCB_ATOM_NONE;
    std::map<xcb_window_t, Transfer> transfers;

    void put(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const char *data, std::size_t size)
    {
        xcb_change_property(connection,
            XCB_PROP_MODE_REPLACE,
            window,
            property,
            type,
            8,
            static_cast<std::uint32_t>(size),
            data);
    }

    void answer(const xcb_selection_request_event_t &request)
    {
        xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        if (request.target == targetsAtom) {
            std::vector<xcb_atom_t> all = targets;
            all.push_back(targetsAtom);
            xcb_change_property(connection,
                XCB_PROP_MODE_REPLACE,
                request.requestor,
                property,
                XCB_ATOM_ATOM,
                32,
                static_cast<std::uint32_t>(all.size()),
                all.data());
        } else if (std::find(targets.begin(), targets.end(), request.target) == targets.end()) {
            property = XCB_ATOM_NONE;
        } else if (options.endless || (!options.whole && options.text.size() > piece)) {
            // told of each deletion of the property, which asks for the next piece
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &events);
            transfers[request.requestor] = Transfer{property, request.target, 0, false};
            const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(options.text.size(), UINT32_MAX));
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, incr, 32, 1, &size);
        } else {
            put(request.requestor, property, request.target, options.text.data(), options.text.size());
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(connection,
            0,
            request.requestor,
            XCB_EVENT_MASK_NO_EVENT,
            reinterpret_cast<const char *>(&notify));
    }

    // The reader deleted a property: the next piece of its transfer, if it has one.
    void next(const xcb_property_notify_event_t &change)
    {
        const auto found = transfers.find(change.window);
        if (found == transfers.end() || change.atom != found->second.property || change.state != XCB_PROPERTY_DELETE) {
            return;
        }
        Transfer &transfer = found->second;
        if (transfer.ended) {
            transfers.erase(found);
            return;
        }
        if (transfer.offset < options.text.size()) {
            const std::size_t size = std::min(piece, options.text.size() - transfer.offset);
            put(change.window, transfer.property, transfer.type, options.text.data() + transfer.offset, size);
            transfer.offset += size;
        } else if (options.endless) {
            static const std::string more(piece, 'a');
            put(change.window, transfer.property, transfer.type, more.data(), more.size());
        } else {
            // an empty piece ends the text
            put(change.window, transfer.property, transfer.type, nullptr, 0);
            transfer.ended = true;
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    Owner owner;
    owner.options = testsupport::ClipboardOwnerOptions::parse(argc, argv, {"UTF8_STRING", "STRING"});
    int screenNumber = 0;
    owner.connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(owner.connection) != 0) {
        std::fprintf(stderr, "x11-clipboard-owner: no X server to reach\n");
        return 2;
    }
    xcb_connection_t *connection = owner.connection;
    for (const std::string &type : owner.options.types) {
        owner.targets.push_back(atom(connection, type));
    }
    owner.incr = atom(connection, "INCR");
    owner.targetsAtom = atom(connection, "TARGETS");
    const xcb_atom_t clipboard = atom(connection, "CLIPBOARD");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_window_t window = platform::X11::hiddenWindow(connection, screens.data->root, 0);
    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> held(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr),
        &std::free);
    if (!held || held->owner != window) {
        std::fprintf(stderr, "x11-clipboard-owner: the selection was not taken\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    bool cleared = false;
    while (!cleared) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(connection),
            &std::free);
        if (!event) {
            break;
        }
        switch (event->response_type & 0x7F) {
        case XCB_SELECTION_REQUEST:
            if (!owner.options.silent) {
                owner.answer(*reinterpret_cast<const xcb_selection_request_event_t *>(event.get()));
            }
            break;
        case XCB_PROPERTY_NOTIFY:
            owner.next(*reinterpret_cast<const xcb_property_notify_event_t *>(event.get()));
            break;
        case XCB_SELECTION_CLEAR:
            cleared = true;
            break;
        default:
            break;
        }
        xcb_flush(connection);
    }
    xcb_disconnect(connection);
    return cleared ? 0 : 2;
}
