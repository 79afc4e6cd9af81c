// A plain Wayland client for the activation tests: it maps one small window of its own on the compositor named by
// WAYLAND_DISPLAY, reports on its output when that window gets and loses the keyboard, and, asked on its input,
// gets an activation token (xdg-activation) for its window and the serial of its last key or button press (its
// focus before any), as toolkits do for the click that starts another program. It also copies a link as an
// application does, with the keyboard (wl_data_device, the only clipboard a compositor without data control has).
//
//     activation-client [TITLE [APP-ID]]
//                                    input lines: "token" asks for a token, "activate TOKEN" activates the
//                                    client's own window with a token, "copy LINK" puts LINK on the clipboard as
//                                    a link list (while the window has the keyboard), "copy-silent LINK" offers it
//                                    and never hands it over, as a stuck application
//     output lines:                  "mapped", "focus in", "focus out", "key CODE" (a key pressed in the window,
//                                    its evdev code), "token VALUE" ("token" alone: none came), "copied" once
//                                    the compositor has the selection, "asked" for each request for it
//
// Exit status 0 when its input ends, 2 when the compositor could not be reached or lacks what the client needs.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace
{

constexpr int width = 240;
constexpr int height = 120;

struct Client {
    wl_display *display = nullptr;
    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    wl_seat *seat = nullptr;
    xdg_wm_base *shell = nullptr;
    xdg_activation_v1 *activation = nullptr;
    wl_data_device_manager *dataManager = nullptr;
    wl_data_device *dataDevice = nullptr;
    wl_data_source *source = nullptr;
    std::string copied;
    bool silent = false;
    // the silent owner's requests, held open
    std::vector<int> held;
    wl_surface *surface = nullptr;
    wl_keyboard *keyboard = nullptr;
    wl_pointer *pointer = nullptr;
    bool configured = false;
    bool mapped = false;
    // the serials of the last key or button press and of the last keyboard focus the client got; 0: none yet
    std::uint32_t pressSerial = 0;
    std::uint32_t focusSerial = 0;
    std::string token;
    bool tokenDone = false;
};

void say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// ---- the seat: focus and input serials ----

void keymap(void *, wl_keyboard *, std::uint32_t, std::int32_t fd, std::uint32_t)
{
    ::close(fd);
}
void keyboardEnter(void *data, wl_keyboard *, std::uint32_t serial, wl_surface *, wl_array *)
{
    static_cast<Client *>(data)->focusSerial = serial;
    say("focus in");
}
void keyboardLeave(void *, wl_keyboard *, std::uint32_t, wl_surface *)
{
    say("focus out");
}
void key(void *data, wl_keyboard *, std::uint32_t serial, std::uint32_t, std::uint32_t code, std::uint32_t state)
{
    // a compositor may take only a press as the user's request (mutter does)
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
        static_cast<Client *>(data)->pressSerial = serial;
        say("key " + std::to_string(code));
    }
}
void modifiers(void *, wl_keyboard *, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { }
void repeat(void *, wl_keyboard *, std::int32_t, std::int32_t) { }
const wl_keyboard_listener keyboardListener{keymap, keyboardEnter, keyboardLeave, key, modifiers, repeat};

void pointerEnter(void *, wl_pointer *, std::uint32_t, wl_surface *, wl_fixed_t, wl_fixed_t) { }
void pointerLeave(void *, wl_pointer *, std::uint32_t, wl_surface *) { }
void motion(void *, wl_pointer *, std::uint32_t, wl_fixed_t, wl_fixed_t) { }
void button(void *data, wl_pointer *, std::uint32_t serial, std::uint32_t, std::uint32_t, std::uint32_t state)
{
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
        static_cast<Client *>(data)->pressSerial = serial;
    }
}
void axis(void *, wl_pointer *, std::uint32_t, std::uint32_t, wl_fixed_t) { }
// bound at version 1: the later events never come
const wl_pointer_listener
    pointerListener{pointerEnter, pointerLeave, motion, button, axis, nullptr, nullptr, nullptr, nullptr, nullptr};

void capabilities(void *data, wl_seat *seat, std::uint32_t caps)
{
    auto *client = static_cast<Client *>(data);
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && client->keyboard == nullptr) {
        client->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(client->keyboard, &keyboardListener, client);
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) != 0 && client->pointer == nullptr) {
        client->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(client->pointer, &pointerListener, client);
    }
}
void seatName(void *, wl_seat *, const char *) { }
const wl_seat_listener seatListener{capabilities, seatName};

// ---- the window ----

void ping(void *, xdg_wm_base *shell, std::uint32_t serial)
{
    xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener shellListener{ping};

void surfaceConfigure(void *data, xdg_surface *surface, std::uint32_t serial)
{
    xdg_surface_ack_configure(surface, serial);
    static_cast<Client *>(data)->configured = true;
}
const xdg_surface_listener surfaceListener{surfaceConfigure};

void toplevelConfigure(void *, xdg_toplevel *, std::int32_t, std::int32_t, wl_array *) { }
void toplevelClose(void *, xdg_toplevel *) { }
// bound at version 1: the later events never come
const xdg_toplevel_listener toplevelListener{toplevelConfigure, toplevelClose, nullptr, nullptr};

void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t)
{
    auto *client = static_cast<Client *>(data);
    const std::string_view wanted(interface);
    if (wanted == wl_compositor_interface.name) {
        client->compositor =
            static_cast<wl_compositor *>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (wanted == wl_shm_interface.name) {
        client->shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (wanted == wl_seat_interface.name && client->seat == nullptr) {
        client->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(client->seat, &seatListener, client);
    } else if (wanted == xdg_wm_base_interface.name) {
        client->shell = static_cast<xdg_wm_base *>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(client->shell, &shellListener, client);
    } else if (wanted == wl_data_device_manager_interface.name) {
        client->dataManager = static_cast<wl_data_device_manager *>(
            wl_registry_bind(registry, name, &wl_data_device_manager_interface, 1));
    } else if (wanted == xdg_activation_v1_interface.name) {
        client->activation =
            static_cast<xdg_activation_v1 *>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
}
void globalRemoved(void *, wl_registry *, std::uint32_t) { }
const wl_registry_listener registryListener{global, globalRemoved};

// One grey frame in shared memory.
wl_buffer *frame(wl_shm *shm)
{
    const int stride = width * 4;
    const int size = stride * height;
    const int fd = ::memfd_create("activation-client", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, size) != 0) {
        return nullptr;
    }
    void *pixels = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    std::memset(pixels, 0x80, static_cast<std::size_t>(size));
    ::munmap(pixels, static_cast<std::size_t>(size));
    wl_shm_pool *pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    ::close(fd);
    return buffer;
}

// ---- tokens ----

void tokenDone(void *data, xdg_activation_token_v1 *, const char *token)
{
    auto *client = static_cast<Client *>(data);
    client->token = token != nullptr ? token : "";
    client->tokenDone = true;
}
const xdg_activation_token_v1_listener tokenListener{tokenDone};

void requestToken(Client &client)
{
    xdg_activation_token_v1 *token = xdg_activation_v1_get_activation_token(client.activation);
    client.token.clear();
    client.tokenDone = false;
    xdg_activation_token_v1_add_listener(token, &tokenListener, &client);
    const std::uint32_t serial = client.pressSerial != 0 ? client.pressSerial : client.focusSerial;
    if (serial != 0) {
        xdg_activation_token_v1_set_serial(token, serial, client.seat);
    }
    xdg_activation_token_v1_set_surface(token, client.surface);
    xdg_activation_token_v1_commit(token);
    while (!client.tokenDone && wl_display_dispatch(client.display) >= 0) { }
    xdg_activation_token_v1_destroy(token);
    say(client.token.empty() ? "token" : "token " + client.token);
}

// ---- the clipboard ----

void sourceTarget(void *, wl_data_source *, const char *) { }
void sourceSend(void *data, wl_data_source *, const char *, std::int32_t fd)
{
    auto *client = static_cast<Client *>(data);
    say("asked");
    if (client->silent) {
        client->held.push_back(fd);
        return;
    }
    const char *at = client->copied.data();
    std::size_t left = client->copied.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written <= 0 && errno != EINTR) {
            break;
        }
        at += written > 0 ? written : 0;
        left -= written > 0 ? static_cast<std::size_t>(written) : 0;
    }
    ::close(fd);
}
void sourceCancelled(void *, wl_data_source *source)
{
    wl_data_source_destroy(source);
}
// bound at version 1: the drag-and-drop events never come
const wl_data_source_listener sourceListener{sourceTarget, sourceSend, sourceCancelled, nullptr, nullptr, nullptr};

void copy(Client &client, const std::string &text, bool silent)
{
    if (client.dataDevice == nullptr) {
        client.dataDevice = wl_data_device_manager_get_data_device(client.dataManager, client.seat);
    }
    client.copied = text;
    client.silent = silent;
    client.source = wl_data_device_manager_create_data_source(client.dataManager);
    wl_data_source_add_listener(client.source, &sourceListener, &client);
    // as a link list only: mutter keeps a copy of plain text the moment it is copied, asking its owner first
    wl_data_source_offer(client.source, "text/uri-list");
    wl_data_device_set_selection(client.dataDevice, client.source, client.focusSerial);
    wl_display_roundtrip(client.display);
    say("copied");
}

// Handles one line of the client's input; false when the input ended.
bool command(Client &client)
{
    static std::string pending;
    char chunk[512];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) {
        return got < 0 && errno == EINTR;
    }
    pending.append(chunk, static_cast<std::size_t>(got));
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (line == "token") {
            requestToken(client);
        } else if (line.rfind("copy ", 0) == 0) {
            copy(client, line.substr(5), false);
        } else if (line.rfind("copy-silent ", 0) == 0) {
            copy(client, line.substr(12), true);
        } else if (line.rfind("activate ", 0) == 0) {
            xdg_activation_v1_activate(client.activation, line.substr(9).c_str(), client.surface);
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Client client;
    client.display = wl_display_connect(nullptr);
    if (client.display == nullptr) {
        std::fprintf(stderr, "activation-client: no Wayland compositor to connect to\n");
        return 2;
    }
    wl_registry *registry = wl_display_get_registry(client.display);
    wl_registry_add_listener(registry, &registryListener, &client);
    wl_display_roundtrip(client.display);
    if (client.compositor == nullptr || client.shm == nullptr || client.shell == nullptr || client.seat == nullptr
        || client.activation == nullptr || client.dataManager == nullptr) {
        std::fprintf(stderr,
            "activation-client: the compositor lacks a window shell, a seat, xdg-activation or a clipboard\n");
        return 2;
    }
    client.surface = wl_compositor_create_surface(client.compositor);
    xdg_surface *shellSurface = xdg_wm_base_get_xdg_surface(client.shell, client.surface);
    xdg_surface_add_listener(shellSurface, &surfaceListener, &client);
    xdg_toplevel *toplevel = xdg_surface_get_toplevel(shellSurface);
    xdg_toplevel_add_listener(toplevel, &toplevelListener, &client);
    xdg_toplevel_set_title(toplevel, argc > 1 ? argv[1] : "Activation client");
    // a program's own name, as a browser gives it: a compositor tells programs apart by it
    if (argc > 2) {
        xdg_toplevel_set_app_id(toplevel, argv[2]);
    }
    // a fixed size: a tiling compositor floats the window
    xdg_toplevel_set_min_size(toplevel, width, height);
    xdg_toplevel_set_max_size(toplevel, width, height);
    wl_surface_commit(client.surface);
    while (!client.configured && wl_display_dispatch(client.display) >= 0) { }
    wl_buffer *buffer = frame(client.shm);
    if (buffer == nullptr) {
        std::fprintf(stderr, "activation-client: no shared memory for the window\n");
        return 2;
    }
    wl_surface_attach(client.surface, buffer, 0, 0);
    wl_surface_commit(client.surface);
    wl_display_roundtrip(client.display);
    say("mapped");

    pollfd watched[2] = {{wl_display_get_fd(client.display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    while (true) {
        wl_display_flush(client.display);
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 2;
        }
        if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && wl_display_dispatch(client.display) < 0) {
            return 2;
        }
        if ((watched[1].revents & (POLLIN | POLLHUP)) != 0 && !command(client)) {
            return 0;
        }
    }
}
