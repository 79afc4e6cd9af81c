// A keyboard for the Wayland tests: types keys into the focused window of the compositor named by WAYLAND_DISPLAY,
// through the compositor's virtual-keyboard interface, with the keymap the compositor itself uses by default (the
// one xkbcommon compiles from its default names, us unless XKB_DEFAULT_* say otherwise). A key's code is the one
// that keymap gives its symbol, so a program reading keys by physical key sees what a real keyboard would send.
//
//     virtual-keyboard [--delay MS] KEY...      KEY: a key symbol name (1, a, Escape, Tab, Next) with optional
//                                               modifiers before it: shift+1, ctrl+c, alt+Tab, super+space
//
// Exit status 0 when every key was sent, 1 when a key has no code in the keymap, 2 when the compositor could not be
// reached or offers no virtual keyboard.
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

struct Globals {
    wl_seat *seat = nullptr;
    zwp_virtual_keyboard_manager_v1 *manager = nullptr;
};

void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwp_virtual_keyboard_manager_v1 *>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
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
    Keyboard(zwp_virtual_keyboard_v1 *keyboard, xkb_keymap *keymap)
        : m_keyboard(keyboard)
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

private:
    void send(xkb_keycode_t code, bool down)
    {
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

} // namespace

int main(int argc, char **argv)
{
    int delayMs = 40;
    std::vector<std::string_view> specs;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--delay" && i + 1 < argc) {
            delayMs = std::atoi(argv[++i]);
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
    if (globals.seat == nullptr || globals.manager == nullptr) {
        std::fprintf(stderr, "virtual-keyboard: the compositor offers no seat or no virtual keyboard\n");
        return 2;
    }
    zwp_virtual_keyboard_v1 *device =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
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
    // the new keyboard is announced to the focused window before its first key
    if (wl_display_roundtrip(display) < 0) {
        return 2;
    }
    {
        Keyboard keyboard(device, keymap);
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            keyboard.type(strokes[i]);
            if (wl_display_roundtrip(display) < 0) {
                return 2;
            }
        }
    }
    zwp_virtual_keyboard_v1_destroy(device);
    const bool sent = wl_display_roundtrip(display) >= 0;
    wl_display_disconnect(display);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return sent ? 0 : 2;
}
