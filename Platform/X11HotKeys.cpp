// Global hot keys as passive key grabs on X11, with first presses told from key repeat.
#include "Platform/X11HotKeys.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QGuiApplication>
#include <QTimer>

#include "Platform/KeyAdapter.h"

namespace platform
{
namespace
{

// a hot key must fire whatever the state of Caps Lock and Num Lock
constexpr std::array<std::uint16_t, 4> lockVariants{0,
    XCB_MOD_MASK_LOCK,
    XCB_MOD_MASK_2,
    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr std::uint16_t relevantMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

std::vector<xcb_window_t> roots(xcb_connection_t *connection)
{
    std::vector<xcb_window_t> found;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem > 0; xcb_screen_next(&it)) {
        found.push_back(it.data->root);
    }
    return found;
}

// The keycode of a stored key code: its physical key when the server's keymap gives that key a symbol, else a
// key that types the US symbol (a server whose keycodes are not evdev's).
std::optional<std::uint8_t> keycodeFor(xcb_key_symbols_t *symbols, std::uint16_t code)
{
    const std::optional<std::uint32_t> physical = KeyAdapter::toX11Keycode(code);
    if (physical && *physical <= 255
        && xcb_key_symbols_get_keysym(symbols, static_cast<xcb_keycode_t>(*physical), 0) != 0) {
        return static_cast<std::uint8_t>(*physical);
    }
    const std::optional<std::uint32_t> keysym = KeyAdapter::usKeysym(code);
    if (!keysym) {
        return std::nullopt;
    }
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, *keysym);
    if (!codes) {
        return std::nullopt;
    }
    const xcb_keycode_t first = codes[0];
    std::free(codes);
    return first == XCB_NO_SYMBOL ? std::nullopt : std::optional<std::uint8_t>(first);
}

} // namespace

bool KeyRepeatFilter::press(std::uint32_t keycode, std::uint32_t time)
{
    if (std::find(m_down.begin(), m_down.end(), keycode) != m_down.end()) {
        return false;
    }
    const bool repeated = m_lastRelease && m_lastRelease->first == keycode && m_lastRelease->second == time;
    m_down.push_back(keycode);
    return !repeated;
}

void KeyRepeatFilter::release(std::uint32_t keycode, std::uint32_t time)
{
    std::erase(m_down, keycode);
    m_lastRelease = std::pair(keycode, time);
}

void KeyRepeatFilter::reset()
{
    m_down.clear();
    m_lastRelease.reset();
}

X11HotKeys::X11HotKeys(xcb_connection_t *connection)
    : m_connection(connection)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installNativeEventFilter(this);
    }
}

X11HotKeys::~X11HotKeys()
{
    // without the application its connection is closed, and the server dropped the grabs with it
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
        ungrabAll();
        xcb_flush(m_connection);
    }
}

std::unique_ptr<X11HotKeys> X11HotKeys::forApplication()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        return nullptr;
    }
    return std::make_unique<X11HotKeys>(x11->connection());
}

std::uint16_t X11HotKeys::modifierMask(gantrix::Shortcut::Modifiers modifiers)
{
    using M = gantrix::Shortcut::Modifiers;
    std::uint16_t mask = 0;
    if (modifiers.contains(M::command)) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers.contains(M::control)) {
        mask |= XCB_MOD_MASK_4;
    }
    if (modifiers.contains(M::option)) {
        mask |= XCB_MOD_MASK_1;
    }
    if (modifiers.contains(M::shift)) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    return mask;
}

std::set<std::uint32_t> X11HotKeys::replace(const std::vector<HotKeyBinding> &bindings)
{
    ungrabAll();
    m_repeats.reset();
    std::set<std::uint32_t> refused;
    xcb_key_symbols_t *symbols = bindings.empty() ? nullptr : xcb_key_symbols_alloc(m_connection);
    for (const HotKeyBinding &binding : bindings) {
        const std::optional<std::uint8_t> keycode =
            symbols ? keycodeFor(symbols, binding.shortcut.keyCode) : std::nullopt;
        const Grab wanted{binding.id, keycode.value_or(0), modifierMask(binding.shortcut.modifiers)};
        // the server would let us grab our own keys twice; the second binding could never fire
        const bool taken = std::any_of(m_grabs.begin(), m_grabs.end(), [&](const Grab &held) {
            return held.keycode == wanted.keycode && held.modifiers == wanted.modifiers;
        });
        if (keycode && !taken && grab(wanted)) {
            m_grabs.push_back(wanted);
        } else {
            refused.insert(binding.id);
        }
    }
    if (symbols) {
        xcb_key_symbols_free(symbols);
    }
    xcb_flush(m_connection);
    return refused;
}

bool X11HotKeys::grab(const Grab &grab)
{
    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_window_t root : roots(m_connection)) {
        for (const std::uint16_t lock : lockVariants) {
            cookies.push_back(xcb_grab_key_checked(m_connection,
                1,
                root,
                grab.modifiers | lock,
                grab.keycode,
                XCB_GRAB_MODE_ASYNC,
                XCB_GRAB_MODE_ASYNC));
        }
    }
    bool granted = true;
    for (const xcb_void_cookie_t cookie : cookies) {
        // BadAccess: another client holds this combination
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            granted = false;
            std::free(error);
        }
    }
    if (!granted) {
        // the variants we did get would make the key work only with a lock on: give them back
        ungrab(grab);
    }
    return granted;
}

void X11HotKeys::ungrab(const Grab &grab)
{
    for (const xcb_window_t root : roots(m_connection)) {
        for (const std::uint16_t lock : lockVariants) {
            xcb_ungrab_key(m_connection, grab.keycode, root, grab.modifiers | lock);
        }
    }
}

void X11HotKeys::ungrabAll()
{
    for (const Grab &held : m_grabs) {
        ungrab(held);
    }
    m_grabs.clear();
}

bool X11HotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_grabs.empty()) {
        return false;
    }
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    const std::uint16_t held = key->state & relevantMask;
    const auto match = std::find_if(m_grabs.begin(), m_grabs.end(), [&](const Grab &grab) {
        return grab.keycode == key->detail && grab.modifiers == held;
    });
    if (match == m_grabs.end()) {
        // the release of a grabbed key may come with its modifiers already up
        if (type == XCB_KEY_RELEASE) {
            m_repeats.release(key->detail, key->time);
        }
        return false;
    }
    if (type == XCB_KEY_RELEASE) {
        m_repeats.release(key->detail, key->time);
        return true;
    }
    if (m_repeats.press(key->detail, key->time)) {
        // handed on from the loop: the handler may open windows, which must not happen inside event dispatch
        const std::uint32_t id = match->id;
        QTimer::singleShot(0, &m_context, [this, id] {
            deliver(id);
        });
    }
    return true;
}

} // namespace platform
