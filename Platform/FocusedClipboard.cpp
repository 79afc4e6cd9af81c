// The Wayland clipboard read by a window of its own on a connection of its own, which takes the focus for a moment.
#include "Platform/FocusedClipboard.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "BrantleCore/WordsDesktop.h"
#include "GantrixKit/OwnerConfig.h"
#include "Platform/WaylandOffer.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform::FocusedClipboard
{

namespace
{

using Clock = WaylandOffer::Clock;

// Some compositors look a client up before they answer it: seconds that are neither the focus's nor the owner's.
constexpr std::chrono::milliseconds listingBudget{10000};

// What the compositor announced and reported; every proxy is destroyed with it, and the window with the connection.
struct Session {
    // The session's own connection. The destructor disconnects it last, after every proxy on it is
    // destroyed.
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    wl_seat *seat = nullptr;
    xdg_wm_base *shell = nullptr;
    xdg_activation_v1 *activation = nullptr;
    wl_data_device_manager *manager = nullptr;
    wl_data_device *device = nullptr;
    wl_keyboard *keyboard = nullptr;
    wl_surface *surface = nullptr;
    xdg_surface *shellSurface = nullptr;
    xdg_toplevel *toplevel = nullptr;
    wl_buffer *buffer = nullptr;
    // Each offer the data device introduced, with the MIME types its offer events listed; the
    // destructor destroys every one of them.
    std::map<wl_data_offer *, std::vector<std::string>> offers;
    // The offer named by the latest selection event, which is null when the compositor reports no
    // selection.
    wl_data_offer *selection = nullptr;
    // Set by any selection event, so a null selection after it means an empty clipboard rather
    // than one not yet told.
    bool selectionKnown = false;
    // Set once the first xdg_surface configure has been acknowledged; read attaches its buffer
    // only after that.
    bool configured = false;
    bool focused = false;

    Session() = default;
    // Copies are deleted because two destructors would destroy the same proxies twice.
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session()
    {
        // Offers go first, including the selection among them, before the device that introduced
        // them.
        for (const auto &[offer, types] : offers) {
            wl_data_offer_destroy(offer);
        }
        const auto destroy = [](auto *proxy, auto how) {
            if (proxy != nullptr) {
                how(proxy);
            }
        };
        // Each object is destroyed before the one it was made from: the toplevel before its
        // xdg_surface, and that before the wl_surface.
        destroy(toplevel, xdg_toplevel_destroy);
        destroy(shellSurface, xdg_surface_destroy);
        destroy(surface, wl_surface_destroy);
        destroy(buffer, wl_buffer_destroy);
        destroy(keyboard, wl_keyboard_destroy);
        destroy(device, wl_data_device_destroy);
        destroy(manager, wl_data_device_manager_destroy);
        destroy(activation, xdg_activation_v1_destroy);
        destroy(shell, xdg_wm_base_destroy);
        destroy(seat, wl_seat_destroy);
        destroy(shm, wl_shm_destroy);
        destroy(compositor, wl_compositor_destroy);
        destroy(registry, wl_registry_destroy);
        if (display != nullptr) {
            // the window goes with the connection; the compositor gives the focus back
            wl_display_disconnect(display);
        }
    }
};

// ---- registry ----

void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t)
{
    // Every handler gets the Session registered as the listener's data.
    auto &s = *static_cast<Session *>(data);
    const std::string_view wanted(interface);
    // the first version of each has all a window and a selection need; the first seat is the user's
    if (wanted == wl_compositor_interface.name && s.compositor == nullptr) {
        s.compositor = static_cast<wl_compositor *>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    } else if (wanted == wl_shm_interface.name && s.shm == nullptr) {
        s.shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (wanted == wl_seat_interface.name && s.seat == nullptr) {
        s.seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (wanted == xdg_wm_base_interface.name && s.shell == nullptr) {
        s.shell = static_cast<xdg_wm_base *>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    } else if (wanted == xdg_activation_v1_interface.name && s.activation == nullptr) {
        s.activation =
            static_cast<xdg_activation_v1 *>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    } else if (wanted == wl_data_device_manager_interface.name && s.manager == nullptr) {
        s.manager = static_cast<wl_data_device_manager *>(
            wl_registry_bind(registry, name, &wl_data_device_manager_interface, 1));
    }
}

// A global removed while reading is not unbound; its proxy stays until the destructor.
void globalRemoved(void *, wl_registry *, std::uint32_t) { }

const wl_registry_listener registryListener{global, globalRemoved};

// ---- the keyboard: only whether this window has it ----

void keymap(void *, wl_keyboard *, std::uint32_t, std::int32_t fd, std::uint32_t)
{
    ::close(fd);
}
void keyboardEnter(void *data, wl_keyboard *, std::uint32_t, wl_surface *, wl_array *)
{
    // Entering any surface of this connection can only mean this window, which read waits for.
    static_cast<Session *>(data)->focused = true;
}
void keyboardLeave(void *data, wl_keyboard *, std::uint32_t, wl_surface *)
{
    static_cast<Session *>(data)->focused = false;
}
void key(void *, wl_keyboard *, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { }
void modifiers(void *, wl_keyboard *, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { }
// bound at version 1: the later events never come
const wl_keyboard_listener keyboardListener{keymap, keyboardEnter, keyboardLeave, key, modifiers, nullptr};

void capabilities(void *data, wl_seat *seat, std::uint32_t caps)
{
    auto &s = *static_cast<Session *>(data);
    // Only the first announcement with a keyboard creates one, so a repeated capabilities event
    // makes no second keyboard.
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && s.keyboard == nullptr) {
        s.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(s.keyboard, &keyboardListener, &s);
    }
}
void seatName(void *, wl_seat *, const char *) { }
const wl_seat_listener seatListener{capabilities, seatName};

// ---- the selection, which the compositor hands the client with the keyboard ----

void offered(void *data, wl_data_offer *offer, const char *type)
{
    // The subscript also creates the entry if dataOffer had not made it.
    static_cast<Session *>(data)->offers[offer].emplace_back(type);
}
// bound at version 1: the drag-and-drop events never come
const wl_data_offer_listener offerListener{offered, nullptr, nullptr};

void dataOffer(void *data, wl_data_device *, wl_data_offer *offer)
{
    auto &s = *static_cast<Session *>(data);
    // The entry exists before any type arrives, so an offer listing no types is still destroyed
    // with the session.
    s.offers[offer];
    wl_data_offer_add_listener(offer, &offerListener, &s);
}
void dragEnter(void *, wl_data_device *, std::uint32_t, wl_surface *, wl_fixed_t, wl_fixed_t, wl_data_offer *) { }
void dragLeave(void *, wl_data_device *) { }
void dragMotion(void *, wl_data_device *, std::uint32_t, wl_fixed_t, wl_fixed_t) { }
void drop(void *, wl_data_device *) { }
// A later selection event overwrites an earlier one, which stays in offers until the destructor.
void selection(void *data, wl_data_device *, wl_data_offer *offer)
{
    auto &s = *static_cast<Session *>(data);
    s.selection = offer;
    s.selectionKnown = true;
}
const wl_data_device_listener deviceListener{dataOffer, dragEnter, dragLeave, dragMotion, drop, selection};

// ---- the window ----

void ping(void *, xdg_wm_base *shell, std::uint32_t serial)
{
    // Answering the ping keeps the compositor from treating the client as unresponsive.
    xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener shellListener{ping};

void surfaceConfigure(void *data, xdg_surface *surface, std::uint32_t serial)
{
    // Acknowledged before configured is set, so the buffer read attaches afterwards follows the
    // acknowledgement.
    xdg_surface_ack_configure(surface, serial);
    static_cast<Session *>(data)->configured = true;
}
const xdg_surface_listener surfaceListener{surfaceConfigure};

void toplevelConfigure(void *, xdg_toplevel *, std::int32_t, std::int32_t, wl_array *) { }
// A close request is ignored; the window goes when read returns.
void toplevelClose(void *, xdg_toplevel *) { }
// bound at version 1: the later events never come
const xdg_toplevel_listener toplevelListener{toplevelConfigure, toplevelClose, nullptr, nullptr};

// One pixel, as the window shows nothing.
wl_buffer *pixel(wl_shm *shm)
{
    // An anonymous memory file backs the one-pixel buffer; MFD_CLOEXEC keeps it from any program
    // started later.
    const int fd = ::memfd_create("brantle-clipboard", MFD_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    wl_buffer *buffer = nullptr;
    // Four bytes hold one XRGB8888 pixel, which is also the stride given below.
    if (::ftruncate(fd, 4) == 0) {
        wl_shm_pool *pool = wl_shm_create_pool(shm, fd, 4);
        buffer = wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_XRGB8888);
        // The pool is no longer needed once the buffer is made; its memory lives on with the
        // buffer.
        wl_shm_pool_destroy(pool);
    }
    ::close(fd);
    // The result is null when memfd_create or ftruncate fails, and the descriptor is closed here
    // in either case.
    return buffer;
}

ClipboardRead unreadable(std::string why)
{
    return ClipboardRead{ClipboardRead::Outcome::unreadable, {}, std::move(why)};
}

} // namespace

ClipboardRead read(const std::string &display,
    const std::string &token,
    std::chrono::milliseconds focusBudget,
    std::chrono::milliseconds budget)
{
    // The Session owns everything, so each early return below releases the connection and all
    // proxies.
    Session s;
    // An empty name is refused outright rather than passing null, which would have
    // wl_display_connect pick its own default display.
    s.display = display.empty() ? nullptr : wl_display_connect(display.c_str());
    if (s.display == nullptr) {
        return unreadable("no Wayland compositor to read the clipboard from");
    }
    s.registry = wl_display_get_registry(s.display);
    wl_registry_add_listener(s.registry, &registryListener, &s);
    // The first round trip collects the globals and has its own budget, so a slow listing does not
    // eat the focus budget.
    if (!WaylandOffer::roundTrip(s.display, Clock::now() + listingBudget)) {
        return unreadable("the compositor did not list its interfaces in time");
    }
    // Activation is optional: without it the window takes the focus only if the compositor gives
    // it.
    if (s.compositor == nullptr || s.shm == nullptr || s.seat == nullptr || s.shell == nullptr
        || s.manager == nullptr) {
        return unreadable("the compositor offers no window or no clipboard to read it with");
    }
    const Clock::time_point focusDeadline = Clock::now() + focusBudget;
    wl_seat_add_listener(s.seat, &seatListener, &s);
    xdg_wm_base_add_listener(s.shell, &shellListener, &s);
    // the device is there before the window can take the focus, so it is handed the selection with it
    s.device = wl_data_device_manager_get_data_device(s.manager, s.seat);
    wl_data_device_add_listener(s.device, &deviceListener, &s);
    s.surface = wl_compositor_create_surface(s.compositor);
    s.shellSurface = xdg_wm_base_get_xdg_surface(s.shell, s.surface);
    xdg_surface_add_listener(s.shellSurface, &surfaceListener, &s);
    s.toplevel = xdg_surface_get_toplevel(s.shellSurface);
    xdg_toplevel_add_listener(s.toplevel, &toplevelListener, &s);
    const std::string title = brantle::Words::clipboardWindowTitle(gantrix::OwnerConfig::main().product().name);
    xdg_toplevel_set_title(s.toplevel, title.c_str());
    // The first commit carries no buffer; it assigns the toplevel role and asks for the initial
    // configure.
    wl_surface_commit(s.surface);
    // Both waits below share focusDeadline, so focusBudget bounds configure and focus together.
    if (!WaylandOffer::dispatchUntil(s.display, focusDeadline, [&s] {
            return s.configured;
        })) {
        return unreadable("the compositor did not show the window that reads the clipboard in time");
    }
    // A buffer is attached only after the configure, giving the window content so that it can be
    // shown and focused.
    s.buffer = pixel(s.shm);
    if (s.buffer == nullptr) {
        return unreadable("no shared memory for the window that reads the clipboard");
    }
    wl_surface_attach(s.surface, s.buffer, 0, 0);
    wl_surface_commit(s.surface);
    // An empty token or a compositor without activation skips the request; the wait for focus
    // still runs.
    if (!token.empty() && s.activation != nullptr) {
        // the click's token lets the window take the focus from the program clicked in
        xdg_activation_v1_activate(s.activation, token.c_str(), s.surface);
    }
    if (!WaylandOffer::dispatchUntil(s.display, focusDeadline, [&s] {
            return s.focused;
        })) {
        return unreadable("the window that reads the clipboard did not get the focus the compositor wants before it "
                          "hands the clipboard over");
    }
    // the compositor hands the selection over with the focus: all it sent by now has come after one round trip
    const Clock::time_point deadline = Clock::now() + budget;
    if (!WaylandOffer::roundTrip(s.display, deadline)) {
        return unreadable("the compositor did not tell the clipboard in time");
    }
    // No selection event, or a null one, reports an empty clipboard rather than an unreadable one.
    if (!s.selectionKnown || s.selection == nullptr) {
        return ClipboardRead{ClipboardRead::Outcome::empty, {}, {}};
    }
    // The selection's listed types, and a callback that asks the compositor to write a chosen type
    // into a descriptor, go to WaylandOffer::read under the same deadline.
    return WaylandOffer::read(
        s.display,
        s.offers[s.selection],
        [offer = s.selection](const char *type, int fd) {
            // The offer is captured by value; it stays valid because Session outlives this call.
            wl_data_offer_receive(offer, type, fd);
        },
        deadline);
}

} // namespace platform::FocusedClipboard
