// The clipboard read through the compositor's data-control interface, on a connection of its own.
#include "Platform/DataControlClipboard.h"

#include <cstring>
#include <map>
#include <vector>

#include <wayland-client.h>

#include "Platform/WaylandOffer.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace platform::DataControlClipboard
{

namespace
{

using Clock = WaylandOffer::Clock;
using WaylandOffer::roundTrip;

// Some compositors look a client up before they answer it (KWin reads the whole program file, hundreds of
// megabytes with debug information): seconds that are no owner's.
constexpr std::chrono::milliseconds listingBudget{10000};

// What the compositor announced and the device reported; every proxy is destroyed with it.
struct Session {
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_seat *seat = nullptr;
    zwlr_data_control_manager_v1 *manager = nullptr;
    zwlr_data_control_device_v1 *device = nullptr;
    std::map<zwlr_data_control_offer_v1 *, std::vector<std::string>> offers;
    zwlr_data_control_offer_v1 *selection = nullptr;
    bool selectionKnown = false;
    bool finished = false;

    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session()
    {
        for (const auto &[offer, types] : offers) {
            zwlr_data_control_offer_v1_destroy(offer);
        }
        if (device != nullptr) {
            zwlr_data_control_device_v1_destroy(device);
        }
        if (manager != nullptr) {
            zwlr_data_control_manager_v1_destroy(manager);
        }
        if (seat != nullptr) {
            wl_seat_destroy(seat);
        }
        if (registry != nullptr) {
            wl_registry_destroy(registry);
        }
        if (display != nullptr) {
            wl_display_disconnect(display);
        }
    }
};

void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t)
{
    auto &session = *static_cast<Session *>(data);
    // version 1 has all that reading the clipboard needs; the first seat is the user's
    if (session.manager == nullptr && std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        session.manager = static_cast<zwlr_data_control_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    } else if (session.seat == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
        session.seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
}

void globalRemoved(void *, wl_registry *, std::uint32_t) { }

const wl_registry_listener registryListener{global, globalRemoved};

void offered(void *data, zwlr_data_control_offer_v1 *offer, const char *type)
{
    static_cast<Session *>(data)->offers[offer].emplace_back(type);
}

const zwlr_data_control_offer_v1_listener offerListener{offered};

void dataOffer(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    auto &session = *static_cast<Session *>(data);
    session.offers[offer];
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, &session);
}

void selection(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    auto &session = *static_cast<Session *>(data);
    session.selection = offer;
    session.selectionKnown = true;
}

void finished(void *data, zwlr_data_control_device_v1 *)
{
    static_cast<Session *>(data)->finished = true;
}

void primarySelection(void *, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *) { }

const zwlr_data_control_device_v1_listener deviceListener{dataOffer, selection, finished, primarySelection};

ClipboardRead unreadable(std::string why)
{
    return ClipboardRead{ClipboardRead::Outcome::unreadable, {}, std::move(why)};
}

} // namespace

std::optional<ClipboardRead> read(const std::string &display, std::chrono::milliseconds budget)
{
    if (display.empty()) {
        return std::nullopt;
    }
    Session session;
    session.display = wl_display_connect(display.c_str());
    if (session.display == nullptr) {
        return std::nullopt;
    }
    session.registry = wl_display_get_registry(session.display);
    wl_registry_add_listener(session.registry, &registryListener, &session);
    if (!roundTrip(session.display, Clock::now() + listingBudget)) {
        return unreadable("the compositor did not list its interfaces in time");
    }
    if (session.manager == nullptr || session.seat == nullptr) {
        return std::nullopt;
    }
    // the budget is the clipboard's own: it starts once the compositor has taken this client in
    const Clock::time_point deadline = Clock::now() + budget;
    session.device = zwlr_data_control_manager_v1_get_data_device(session.manager, session.seat);
    zwlr_data_control_device_v1_add_listener(session.device, &deviceListener, &session);
    // the device's first event is the current selection
    if (!roundTrip(session.display, deadline) || session.finished) {
        // a compositor writes an offer's types all at once and closes a connection that cannot take them all
        if (wl_display_get_error(session.display) != 0 && session.selection == nullptr && !session.offers.empty()) {
            return ClipboardRead{ClipboardRead::Outcome::tooManyTypes,
                {},
                "the compositor closed the connection while it listed the clipboard's types"};
        }
        return unreadable("the compositor did not tell the clipboard in time");
    }
    if (session.selection == nullptr) {
        return ClipboardRead{ClipboardRead::Outcome::empty, {}, {}};
    }
    return WaylandOffer::read(
        session.display,
        session.offers[session.selection],
        [offer = session.selection](const char *type, int fd) {
            zwlr_data_control_offer_v1_receive(offer, type, fd);
        },
        deadline);
}

} // namespace platform::DataControlClipboard
