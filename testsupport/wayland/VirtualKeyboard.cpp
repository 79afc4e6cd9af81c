// A keyboard for the Wayland tests: types keys into the focused window of the compositor named by WAYLAND_DISPLAY,
// through the compositor's virtual-keyboard interface (KWin's fake input where there is none, which KWin offers
// only when started with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1), with the keymap the compositor itself uses by default
// (the one xkbcommon compiles from its default names, us unless XKB_DEFAULT_* say otherwise). A key's code is the one
// that keymap gives its symbol, so a program reading keys by physical key sees what a real keyboard would send.
//
//     virtual-keyboard [--delay MS] KEY...      KEY: a key symbol name (1, a, Escape, Tab, Next) with optional
//                                               modifiers before it: shift+1, ctrl+c, alt+Tab, super+space
//     virtual-keyboard [--hold MOD]... --click X Y WIDTH HEIGHT
//                                               clicks the left button at X,Y of a WIDTH x HEIGHT layout through a
//                                               virtual pointer (wlroots' interface), the modifiers (shift, ctrl,
//                                               alt, super) held meanwhile
//     virtual-keyboard --stay                   keeps a keyboard (and a pointer) plugged into the seat until its
//                                               input closes, as a machine's are from the start: prints "ready" once
//                                               the seat has them
//
// Exit status 0 when every key was sent, 1 when a key has no code in the keymap, 2 when the compositor could not be
// reached or offers no virtual keyboard (or pointer, for a click).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace
{

// evdev codes of the left-hand modifier keys; xkb key codes are these plus 8
constexpr std::uint32_t evdevOffset = 8;
struct Modifier {
    std::string_view name;
    std::uint32_t evdev;
};
constexpr Modifier modifiers[] = {
    {"shift", 42},
    {"ctrl", 29},
    {"control", 29},
    {"alt", 56},
    {"super", 125},
    {"meta", 125},
};

// wlroots' virtual pointer (wlr-virtual-pointer-unstable-v1), the requests the click uses; no header ships it
extern const wl_interface pointerInterface;
const wl_interface *pointerTypes[] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    &wl_seat_interface,
    &pointerInterface,
};
const wl_message pointerRequests[] = {
    {"motion", "uff", pointerTypes + 0},
    {"motion_absolute", "uuuuu", pointerTypes + 0},
    {"button", "uuu", pointerTypes + 0},
    {"axis", "uuf", pointerTypes + 0},
    {"frame", "", pointerTypes + 0},
    {"axis_source", "u", pointerTypes + 0},
    {"axis_stop", "uu", pointerTypes + 0},
    {"axis_discrete", "uufi", pointerTypes + 0},
    {"destroy", "", pointerTypes + 0},
};
const wl_interface pointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, pointerRequests, 0, nullptr};
const wl_message pointerManagerRequests[] = {
    {"create_virtual_pointer", "?on", pointerTypes + 5},
    {"destroy", "", pointerTypes + 0},
};
const wl_interface pointerManagerInterface =
    {"zwlr_virtual_pointer_manager_v1", 1, 2, pointerManagerRequests, 0, nullptr};
namespace PointerOpcode
{
constexpr std::uint32_t create = 0;
constexpr std::uint32_t motionAbsolute = 1;
constexpr std::uint32_t button = 2;
constexpr std::uint32_t frame = 4;
constexpr std::uint32_t destroy = 8;
} // namespace PointerOpcode

// KWin's fake input (org_kde_kwin_fake_input), the requests up to its keys; no header ships it
const wl_message fakeInputRequests[] = {
    {"authenticate", "ss", pointerTypes + 0},
    {"pointer_motion", "ff", pointerTypes + 0},
    {"button", "uu", pointerTypes + 0},
    {"axis", "uf", pointerTypes + 0},
    {"touch_down", "2uff", pointerTypes + 0},
    {"touch_motion", "2uff", pointerTypes + 0},
    {"touch_up", "2u", pointerTypes + 0},
    {"touch_cancel", "2", pointerTypes + 0},
    {"touch_frame", "2", pointerTypes + 0},
    {"pointer_motion_absolute", "3ff", pointerTypes + 0},
    {"keyboard_key", "4uu", pointerTypes + 0},
};
const wl_interface fakeInputInterface = {"org_kde_kwin_fake_input", 4, 11, fakeInputRequests, 0, nullptr};
namespace FakeInputOpcode
{
constexpr std::uint32_t authenticate = 0;
constexpr std::uint32_t key = 10;
} // namespace FakeInputOpcode

struct Globals {
    wl_seat *seat = nullptr;
    zwp_virtual_keyboard_manager_v1 *manager = nullptr;
    wl_proxy *pointers = nullptr;
    wl_proxy *fakeInput = nullptr;
};

void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t version)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwp_virtual_keyboard_manager_v1 *>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (std::strcmp(interface, pointerManagerInterface.name) == 0) {
        globals->pointers = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &pointerManagerInterface, 1));
    } else if (std::strcmp(interface, fakeInputInterface.name) == 0 && version >= 4) {
        globals->fakeInput = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &fakeInputInterface, 4));
    }
}

void globalRemoved(void *, wl_registry *, std::uint32_t) { }

const wl_registry_listener registryListener{global, globalRemoved};

/// A key to press: its xkb code and the modifiers held around it (evdev codes).
struct Stroke {
    std::vector<std::uint32_t> held;
    xkb_keycode_t code = 0;
};

/// The key code and shift level that give `symbol` in the first layout of `keymap`; none when no key does.
std::optional<std::pair<xkb_keycode_t, xkb_level_index_t>> find(xkb_keymap *keymap, xkb_keysym_t symbol)
{
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, code, 0);
        // the plain level first, so "1" is the digit key, not the keypad's
        for (xkb_level_index_t level = 0; level < levels && level < 2; ++level) {
            const xkb_keysym_t *symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &symbols);
            for (int i = 0; i < count; ++i) {
                if (symbols[i] == symbol) {
                    return std::make_pair(code, level);
                }
            }
        }
    }
    return std::nullopt;
}

/// `spec` ("shift+1") as a stroke on `keymap`; none when a part names nothing on it.
std::optional<Stroke> parse(xkb_keymap *keymap, std::string_view spec)
{
    Stroke stroke;
    bool shift = false;
    std::size_t at = 0;
    for (std::size_t plus = spec.find('+'); plus != std::string_view::npos && plus + 1 < spec.size();
         plus = spec.find('+', at)) {
        const std::string_view part = spec.substr(at, plus - at);
        bool known = false;
        for (const Modifier &modifier : modifiers) {
            if (part == modifier.name) {
                stroke.held.push_back(modifier.evdev);
                shift = shift || modifier.evdev == 42;
                known = true;
            }
        }
        if (!known) {
            return std::nullopt;
        }
        at = plus + 1;
    }
    const std::string name(spec.substr(at));
    xkb_keysym_t symbol = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (symbol == XKB_KEY_NoSymbol) {
        symbol = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    }
    const auto found = symbol == XKB_KEY_NoSymbol ? std::nullopt : find(keymap, symbol);
    if (!found) {
        return std::nullopt;
    }
    // a symbol on the shifted level ("exclam") is typed with Shift, as a person would
    if (found->second == 1 && !shift) {
        stroke.held.push_back(42);
    }
    stroke.code = found->first;
    return stroke;
}

std::uint32_t now()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class Keyboard
{
public:
    /// Types through `keyboard`, else through KWin's `fakeInput`, which keeps the modifiers itself.
    Keyboard(zwp_virtual_keyboard_v1 *keyboard, wl_proxy *fakeInput, xkb_keymap *keymap)
        : m_keyboard(keyboard)
        , m_fakeInput(fakeInput)
        , m_state(xkb_state_new(keymap))
    {
    }
    ~Keyboard() { xkb_state_unref(m_state); }
    Keyboard(const Keyboard &) = delete;
    Keyboard &operator=(const Keyboard &) = delete;

    void type(const Stroke &stroke)
    {
        for (const std::uint32_t modifier : stroke.held) {
            send(modifier + evdevOffset, true);
        }
        send(stroke.code, true);
        send(stroke.code, false);
        for (auto it = stroke.held.rbegin(); it != stroke.held.rend(); ++it) {
            send(*it + evdevOffset, false);
        }
    }

    /// Presses (`down`) or releases the modifiers `held` (evdev codes), in reverse order when releasing.
    void hold(const std::vector<std::uint32_t> &held, bool down)
    {
        for (std::size_t i = 0; i < held.size(); ++i) {
            send(held[down ? i : held.size() - 1 - i] + evdevOffset, down);
        }
    }

private:
    void send(xkb_keycode_t code, bool down)
    {
        if (m_keyboard == nullptr) {
            wl_proxy_marshal_flags(m_fakeInput,
                FakeInputOpcode::key,
                nullptr,
                wl_proxy_get_version(m_fakeInput),
                0,
                code - evdevOffset,
                static_cast<std::uint32_t>(down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED));
            return;
        }
        zwp_virtual_keyboard_v1_key(m_keyboard,
            now(),
            code - evdevOffset,
            down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        // the compositor keeps no modifier state for a virtual keyboard: it is told after each change
        if (xkb_state_update_key(m_state, code, down ? XKB_KEY_DOWN : XKB_KEY_UP) != 0) {
            zwp_virtual_keyboard_v1_modifiers(m_keyboard,
                xkb_state_serialize_mods(m_state, XKB_STATE_MODS_DEPRESSED),
                xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LATCHED),
                xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LOCKED),
                xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE));
        }
    }

    zwp_virtual_keyboard_v1 *m_keyboard;
    wl_proxy *m_fakeInput;
    xkb_state *m_state;
};

/// A file holding `text` for the compositor to map; -1 when none could be made.
int keymapFile(const std::string &text)
{
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    // the compositor maps size bytes, the terminating zero included
    const char *data = text.c_str();
    std::size_t left = text.size() + 1;
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written <= 0) {
            close(fd);
            return -1;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return fd;
}

/// Where to click: a point of a layout of the given size.
struct Click {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// Moves a new virtual pointer of `globals` to `at` and clicks its left button there; false when the compositor
/// could not be reached.
bool click(wl_display *display, const Globals &globals, const Click &at, int delayMs)
{
    auto *pointer = wl_proxy_marshal_flags(globals.pointers,
        PointerOpcode::create,
        &pointerInterface,
        wl_proxy_get_version(globals.pointers),
        0,
        globals.seat,
        nullptr);
    const auto request = [pointer](std::uint32_t opcode, auto... arguments) {
        wl_proxy_marshal_flags(pointer, opcode, nullptr, wl_proxy_get_version(pointer), 0, arguments...);
    };
    // the window under the pointer learns of it (and of the seat's new pointer) before the button
    if (wl_display_roundtrip(display) < 0) {
        return false;
    }
    request(PointerOpcode::motionAbsolute, now(), at.x, at.y, at.width, at.height);
    request(PointerOpcode::frame);
    for (const auto state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        if (wl_display_roundtrip(display) < 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        request(PointerOpcode::button, now(), static_cast<std::uint32_t>(BTN_LEFT), static_cast<std::uint32_t>(state));
        request(PointerOpcode::frame);
    }
    wl_proxy_marshal_flags(pointer,
        PointerOpcode::destroy,
        nullptr,
        wl_proxy_get_version(pointer),
        WL_MARSHAL_FLAG_DESTROY);
    return wl_display_roundtrip(display) >= 0;
}

} // namespace

int main(int argc, char **argv)
{
    int delayMs = 40;
    bool stay = false;
    std::vector<std::string_view> specs;
    std::vector<std::uint32_t> held;
    std::optional<Click> at;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--delay" && i + 1 < argc) {
            delayMs = std::atoi(argv[++i]);
        } else if (argument == "--hold" && i + 1 < argc) {
            const std::string_view name = argv[++i];
            const auto modifier = std::find_if(std::begin(modifiers), std::end(modifiers), [name](const Modifier &m) {
                return m.name == name;
            });
            if (modifier == std::end(modifiers)) {
                std::fprintf(stderr, "virtual-keyboard: no modifier \"%s\"\n", argv[i]);
                return 1;
            }
            held.push_back(modifier->evdev);
        } else if (argument == "--click" && i + 4 < argc) {
            at = Click{static_cast<std::uint32_t>(std::atoi(argv[i + 1])),
                static_cast<std::uint32_t>(std::atoi(argv[i + 2])),
                static_cast<std::uint32_t>(std::atoi(argv[i + 3])),
                static_cast<std::uint32_t>(std::atoi(argv[i + 4]))};
            i += 4;
        } else if (argument == "--stay") {
            stay = true;
        } else {
            specs.push_back(argument);
        }
    }

    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // empty names: the defaults the compositor's own keyboard gets
    const xkb_rule_names names{};
    xkb_keymap *keymap =
        context != nullptr ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (keymap == nullptr) {
        std::fprintf(stderr, "virtual-keyboard: no keymap could be compiled (is xkb-data installed?)\n");
        return 2;
    }
    std::vector<Stroke> strokes;
    for (const std::string_view spec : specs) {
        const std::optional<Stroke> stroke = parse(keymap, spec);
        if (!stroke) {
            std::fprintf(stderr,
                "virtual-keyboard: no key types \"%.*s\"\n",
                static_cast<int>(spec.size()),
                spec.data());
            return 1;
        }
        strokes.push_back(*stroke);
    }

    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "virtual-keyboard: cannot reach the compositor at WAYLAND_DISPLAY\n");
        return 2;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || (globals.manager == nullptr && globals.fakeInput == nullptr)) {
        std::fprintf(stderr, "virtual-keyboard: the compositor offers no seat or no virtual keyboard\n");
        return 2;
    }
    if (at && globals.pointers == nullptr) {
        std::fprintf(stderr, "virtual-keyboard: the compositor offers no virtual pointer\n");
        return 2;
    }
    zwp_virtual_keyboard_v1 *device = nullptr;
    if (globals.manager != nullptr) {
        device = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
        char *text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        const int fd = keymapFile(text);
        const auto size = static_cast<std::uint32_t>(std::strlen(text) + 1);
        std::free(text);
        if (fd < 0) {
            std::fprintf(stderr, "virtual-keyboard: no file for the keymap\n");
            return 2;
        }
        zwp_virtual_keyboard_v1_keymap(device, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
        close(fd);
    } else {
        wl_proxy_marshal_flags(globals.fakeInput,
            FakeInputOpcode::authenticate,
            nullptr,
            wl_proxy_get_version(globals.fakeInput),
            0,
            "virtual-keyboard",
            "typing for the tests");
    }
    // the new keyboard is announced to the focused window before its first key
    if (wl_display_roundtrip(display) < 0) {
        return 2;
    }
    if (stay) {
        // Programs bind the seat's keyboard and pointer when the seat gains them; a program busy at that moment
        // misses the keys of a keyboard plugged in just before them. A keyboard that stays, as a machine's does,
        // leaves the later ones nothing to wait for.
        if (globals.pointers != nullptr) {
            wl_proxy_marshal_flags(globals.pointers,
                PointerOpcode::create,
                &pointerInterface,
                wl_proxy_get_version(globals.pointers),
                0,
                globals.seat,
                nullptr);
        }
        if (wl_display_roundtrip(display) < 0) {
            return 2;
        }
        std::puts("ready");
        std::fflush(stdout);
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {wl_display_get_fd(display), POLLIN, 0}};
        char byte = 0;
        while (wl_display_flush(display) >= 0) {
            watched[0].revents = 0;
            watched[1].revents = 0;
            if (poll(watched, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (watched[0].revents != 0 && read(STDIN_FILENO, &byte, 1) <= 0) {
                break;
            }
            if (watched[1].revents != 0 && wl_display_dispatch(display) < 0) {
                return 2;
            }
        }
        wl_display_disconnect(display);
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        return 0;
    }
    {
        Keyboard keyboard(device, globals.fakeInput, keymap);
        if (at) {
            keyboard.hold(held, true);
            if (!click(display, globals, *at, delayMs)) {
                return 2;
            }
            keyboard.hold(held, false);
        }
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            keyboard.type(strokes[i]);
            if (wl_display_roundtrip(display) < 0) {
                return 2;
            }
        }
    }
    if (device != nullptr) {
        zwp_virtual_keyboard_v1_destroy(device);
    }
    const bool sent = wl_display_roundtrip(display) >= 0;
    wl_display_disconnect(display);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return sent ? 0 : 2;
}
