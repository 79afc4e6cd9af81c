// The user's keyboard layout from the X11 server or the Wayland seat, and what each key types.
#include "Platform/KeyLayout.h"

#include <memory>
#include <utility>

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <QGuiApplication>
#include <QString>

#include "Platform/KeyAdapter.h"
#include "Platform/WaylandSeat.h"

namespace platform::KeyLayout
{
namespace
{

// Calls the C release function for T, so a unique_ptr can own an xkbcommon object without storing
// a deleter per object.
template<class T, void (*Free)(T *)>
struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using Context = std::unique_ptr<xkb_context, Deleter<xkb_context, xkb_context_unref>>;
using KeymapPtr = std::unique_ptr<xkb_keymap, Deleter<xkb_keymap, xkb_keymap_unref>>;
using State = std::unique_ptr<xkb_state, Deleter<xkb_state, xkb_state_unref>>;

// Whitespace and control characters are cut from both ends of a key's text.
bool isTrimmed(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control;
}

Context newContext()
{
    // Null when xkbcommon cannot make a context; every caller checks before use.
    return Context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
}

// The core keyboard's map of an X11 connection; null when the server has no keyboard extension.
xkb_keymap *serverKeymap(xcb_connection_t *connection, xkb_context *context)
{
    // The version and event outputs are not wanted, so null pointers are passed for them.
    if (!xkb_x11_setup_xkb_extension(connection,
            XKB_X11_MIN_MAJOR_XKB_VERSION,
            XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
            nullptr,
            nullptr,
            nullptr,
            nullptr)) {
        return nullptr;
    }
    // A negative id means there is no core keyboard device.
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0) {
        return nullptr;
    }
    // The caller owns the returned keymap and must unref it.
    return xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

} // namespace

Keymap::Keymap(std::shared_ptr<xkb_keymap> keymap)
    : m_keymap(std::move(keymap))
{
}

std::optional<Keymap> Keymap::fromNames(std::string_view layout, std::string_view variant)
{
    const Context context = newContext();
    if (!context) {
        return std::nullopt;
    }
    // The strings are copied so that they end in NUL and live until the compile call returns. Rule
    // names other than layout and variant stay null.
    const std::string layoutName(layout);
    const std::string variantName(variant);
    xkb_rule_names names{};
    names.layout = layoutName.c_str();
    names.variant = variantName.c_str();
    xkb_keymap *keymap = xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        return std::nullopt;
    }
    // The shared_ptr's deleter unrefs the keymap, while the context is released on return.
    return Keymap(std::shared_ptr<xkb_keymap>(keymap, xkb_keymap_unref));
}

std::optional<Keymap> Keymap::fromText(std::string_view text)
{
    const Context context = newContext();
    // An empty text gives none without calling xkbcommon.
    if (!context || text.empty()) {
        return std::nullopt;
    }
    // The text is passed with its length, so it need not end in NUL.
    xkb_keymap *keymap = xkb_keymap_new_from_buffer(context.get(),
        text.data(),
        text.size(),
        XKB_KEYMAP_FORMAT_TEXT_V1,
        XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        return std::nullopt;
    }
    return Keymap(std::shared_ptr<xkb_keymap>(keymap, xkb_keymap_unref));
}

// Each call builds a new map. X11 is read when Qt runs on it, otherwise the Wayland seat's keymap
// text.
std::shared_ptr<const Keymap> Keymap::live()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 != nullptr && x11->connection() != nullptr) {
        // read afresh: the user may have switched layouts since the last key
        const Context context = newContext();
        xkb_keymap *keymap = context ? serverKeymap(x11->connection(), context.get()) : nullptr;
        if (keymap == nullptr) {
            // On X11 a failed read gives null, without trying Wayland.
            return nullptr;
        }
        return std::make_shared<const Keymap>(Keymap(std::shared_ptr<xkb_keymap>(keymap, xkb_keymap_unref)));
    }
    if (const std::optional<std::string> text = WaylandSeat::keymapText()) {
        if (std::optional<Keymap> keymap = fromText(*text)) {
            return std::make_shared<const Keymap>(std::move(*keymap));
        }
    }
    return nullptr;
}

// Every keysym of the key across all its layouts and shift levels, layout by layout. E.g. two
// layouts of two levels each give at least four symbols when each level has one.
std::vector<std::uint32_t> Keymap::symbols(std::uint32_t keycode) const
{
    std::vector<std::uint32_t> found;
    xkb_keymap *keymap = m_keymap.get();
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, keycode);
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, keycode, layout);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t *syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, level, &syms);
            for (int i = 0; i < count; ++i) {
                found.push_back(syms[i]);
            }
        }
    }
    return found;
}

std::optional<std::string> trimmedKeyText(const std::string &typed)
{
    const QString text = QString::fromStdString(typed);
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Trimming works on QString characters, so multi-byte UTF-8 stays whole; "\t€ " gives "€", and
    // text of only spaces or controls gives none.
    while (begin < end && isTrimmed(text[begin])) {
        ++begin;
    }
    while (end > begin && isTrimmed(text[end - 1])) {
        --end;
    }
    if (begin == end) {
        return std::nullopt;
    }
    return text.mid(begin, end - begin).toStdString();
}

std::optional<std::string> keyText(std::uint16_t code)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Only X11 is read; outside it, none.
    if (!x11 || !x11->connection()) {
        return std::nullopt;
    }
    return keyText(x11->connection(), code);
}

std::optional<std::string> keyText(xcb_connection_t *connection, std::uint16_t code)
{
    // The code is mapped to a keycode first, so a code with no Linux key gives none before any
    // server call.
    const std::optional<std::uint32_t> keycode = KeyAdapter::toX11Keycode(code);
    if (!keycode) {
        return std::nullopt;
    }
    const Context context = newContext();
    if (!context) {
        return std::nullopt;
    }
    // KeymapPtr releases the keymap on every return path.
    const KeymapPtr keymap(serverKeymap(connection, context.get()));
    if (!keymap) {
        return std::nullopt;
    }
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    // the layout group in use now, but none of the modifiers that happen to be held
    const State live(xkb_x11_state_new_from_device(keymap.get(), connection, device));
    const State plain(xkb_state_new(keymap.get()));
    if (!live || !plain) {
        return std::nullopt;
    }
    const xkb_layout_index_t group = xkb_state_serialize_layout(live.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    // Only the live effective group is set on the plain state, whose modifier masks are zero. So
    // holding Shift while asking still gives the unshifted character.
    xkb_state_update_mask(plain.get(), 0, 0, 0, 0, 0, group);
    char buffer[16] = {};
    // a dead key types nothing until the next key
    const int length = xkb_state_key_get_utf8(plain.get(), *keycode, buffer, sizeof buffer);
    // A length of 16 or more means the text did not fit the buffer, so it is refused rather than
    // cut.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        return std::nullopt;
    }
    return trimmedKeyText(std::string(buffer, static_cast<std::size_t>(length)));
}

} // namespace platform::KeyLayout
