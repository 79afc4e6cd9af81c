// The Wayland compositor's foreign-toplevel list (wlr-foreign-toplevel-management): the app_ids of its windows.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include <wayland-client.h>

#include "Platform/SessionWindows.h"

namespace platform::SessionWindows
{

namespace
{

// The two interfaces of wlr-foreign-toplevel-management-unstable-v1 as its XML describes them; no header ships
// them. The outputs a window enters and its parent are read as the plain numbers they are on the wire (the same
// bytes as an object): this connection binds no outputs, and an object it does not know would end it.
extern const wl_interface handleInterface;

// The null entries type the object arguments of the handle requests, which accept any object.
// set_rectangle's five arguments read the first five entries. The new_id of the manager's toplevel
// event reads the last entry, so libwayland creates each announced window as a handle proxy.
const wl_interface *types[] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    &handleInterface,
};

const wl_message managerRequests[] = {
    {"stop", "", types + 0},
};

// The order is the wire's event numbering: event 0, toplevel, creates a handle; event 1, finished,
// has no arguments.
const wl_message managerEvents[] = {
    {"toplevel", "n", types + 5},
    {"finished", "", types + 0},
};

// The manager is version 3, with one request and two events. The handle is version 3, with ten
// requests and eight events. The "2" and "3" prefixes in the handle signatures mark the version in
// which those messages first appear.
const wl_interface managerInterface = {"zwlr_foreign_toplevel_manager_v1", 3, 1, managerRequests, 2, managerEvents};

const wl_message handleRequests[] = {
    {"set_maximized", "", types + 0},
    {"unset_maximized", "", types + 0},
    {"set_minimized", "", types + 0},
    {"unset_minimized", "", types + 0},
    {"activate", "o", types + 0},
    {"close", "", types + 0},
    {"set_rectangle", "oiiii", types + 0},
    {"destroy", "", types + 0},
    {"set_fullscreen", "2?o", types + 0},
    {"unset_fullscreen", "2", types + 0},
};

const wl_message handleEvents[] = {
    {"title", "s", types + 0},
    {"app_id", "s", types + 0},
    {"output_enter", "u", types + 0},
    {"output_leave", "u", types + 0},
    {"state", "a", types + 0},
    {"done", "", types + 0},
    {"closed", "", types + 0},
    {"parent", "3u", types + 0},
};

const wl_interface handleInterface = {"zwlr_foreign_toplevel_handle_v1", 3, 10, handleRequests, 8, handleEvents};

// The highest manager version bound. A compositor offering an older one is bound at its own.
constexpr std::uint32_t managerVersion = 3;
// The indexes into the request tables: stop is managerRequests[0], and destroy is
// handleRequests[7].
constexpr std::uint32_t stopRequest = 0;
constexpr std::uint32_t destroyRequest = 7;

// The state shared by the registry, manager and handle callbacks, all of which receive it as their
// data pointer. handles keeps every proxy libwayland created, so each can be destroyed once the
// reading is done.
struct Listing {
    wl_proxy *manager = nullptr;
    std::uint32_t version = 0;
    std::vector<wl_proxy *> handles;
    WindowOwners owners;
};

void ignoreText(void *, wl_proxy *, const char *) { }
void ignoreNumber(void *, wl_proxy *, std::uint32_t) { }
void ignoreArray(void *, wl_proxy *, wl_array *) { }
void ignore(void *, wl_proxy *) { }

void appId(void *data, wl_proxy *, const char *id)
{
    // A null app_id is recorded as an empty name rather than skipped.
    static_cast<Listing *>(data)->owners.addAppName(id != nullptr ? id : "");
}

// libwayland calls the listener entry whose index is the event's number, so these fields must
// follow the order of handleEvents. ManagerListener likewise follows managerEvents.
struct HandleListener {
    void (*title)(void *, wl_proxy *, const char *);
    void (*appId)(void *, wl_proxy *, const char *);
    void (*outputEnter)(void *, wl_proxy *, std::uint32_t);
    void (*outputLeave)(void *, wl_proxy *, std::uint32_t);
    void (*state)(void *, wl_proxy *, wl_array *);
    void (*done)(void *, wl_proxy *);
    void (*closed)(void *, wl_proxy *);
    void (*parent)(void *, wl_proxy *, std::uint32_t);
};

const HandleListener
    handleListener{ignoreText, appId, ignoreNumber, ignoreNumber, ignoreArray, ignore, ignore, ignoreNumber};

// The handle proxy is already created when this runs. Its listener must be attached before the
// next dispatch, or its app_id event would have no handler.
void toplevel(void *data, wl_proxy *, wl_proxy *handle)
{
    auto *listing = static_cast<Listing *>(data);
    listing->handles.push_back(handle);
    wl_proxy_add_listener(handle, reinterpret_cast<void (**)()>(const_cast<HandleListener *>(&handleListener)), data);
}

struct ManagerListener {
    void (*toplevel)(void *, wl_proxy *, wl_proxy *);
    void (*finished)(void *, wl_proxy *);
};

const ManagerListener managerListener{toplevel, ignore};

void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t version)
{
    auto *listing = static_cast<Listing *>(data);
    // Only the first manager global is bound, and any later one with the same interface is
    // ignored.
    if (listing->manager == nullptr && std::string_view(interface) == managerInterface.name) {
        listing->version = std::min(version, managerVersion);
        listing->manager =
            static_cast<wl_proxy *>(wl_registry_bind(registry, name, &managerInterface, listing->version));
        wl_proxy_add_listener(listing->manager,
            reinterpret_cast<void (**)()>(const_cast<ManagerListener *>(&managerListener)),
            data);
    }
}

void globalRemoved(void *, wl_registry *, std::uint32_t) { }

const wl_registry_listener registryListener{global, globalRemoved};

} // namespace

// Returns none when the display cannot be reached, a roundtrip fails, or the compositor offers no
// manager. Otherwise it returns the app_ids gathered from every window announced within the three
// roundtrips.
std::optional<WindowOwners> readWayland(const char *display)
{
    wl_display *connection = wl_display_connect(display);
    if (connection == nullptr) {
        return std::nullopt;
    }
    Listing listing;
    wl_registry *registry = wl_display_get_registry(connection);
    wl_registry_add_listener(registry, &registryListener, &listing);
    // the globals, then the windows the list announces at once, then what each window says of itself
    bool answered = wl_display_roundtrip(connection) >= 0 && listing.manager != nullptr
        && wl_display_roundtrip(connection) >= 0 && wl_display_roundtrip(connection) >= 0;
    // The result is taken before any cleanup, but the cleanup below runs whether or not the
    // reading succeeded.
    std::optional<WindowOwners> owners;
    if (answered) {
        owners = listing.owners;
    }
    for (wl_proxy *handle : listing.handles) {
        // WL_MARSHAL_FLAG_DESTROY sends the destroy request and frees the proxy in the same call,
        // so the handle is not touched afterwards.
        wl_proxy_marshal_flags(handle, destroyRequest, nullptr, wl_proxy_get_version(handle), WL_MARSHAL_FLAG_DESTROY);
    }
    if (listing.manager != nullptr) {
        // stop asks the compositor to send no more toplevels. It is flushed before the local proxy
        // is destroyed and the connection is closed, so it actually goes out.
        wl_proxy_marshal_flags(listing.manager, stopRequest, nullptr, listing.version, 0);
        wl_display_flush(connection);
        wl_proxy_destroy(listing.manager);
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(connection);
    return owners;
}

} // namespace platform::SessionWindows
