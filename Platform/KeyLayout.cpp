#include "Platform/KeyLayout.h"

#include <memory>

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <QGuiApplication>
#include <QString>

#include "Platform/KeyAdapter.h"

namespace platform::KeyLayout
{
namespace
{

template<class T, void (*Free)(T *)>
struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using Context = std::unique_ptr<xkb_context, Deleter<xkb_context, xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Deleter<xkb_keymap, xkb_keymap_unref>>;
using State = std::unique_ptr<xkb_state, Deleter<xkb_state, xkb_state_unref>>;

bool isTrimmed(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control;
}

} // namespace

std::optional<std::string> trimmedKeyText(const std::string &typed)
{
    const QString text = QString::fromStdString(typed);
    qsizetype begin = 0;
    qsizetype end = text.size();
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
    if (!x11 || !x11->connection()) {
        return std::nullopt;
    }
    return keyText(x11->connection(), code);
}

std::optional<std::string> keyText(xcb_connection_t *connection, std::uint16_t code)
{
    const std::optional<std::uint32_t> keycode = KeyAdapter::toX11Keycode(code);
    if (!keycode) {
        return std::nullopt;
    }
    if (!xkb_x11_setup_xkb_extension(connection,
            XKB_X11_MIN_MAJOR_XKB_VERSION,
            XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
            nullptr,
            nullptr,
            nullptr,
            nullptr)) {
        return std::nullopt;
    }
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    const Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (device < 0 || !context) {
        return std::nullopt;
    }
    const Keymap keymap(xkb_x11_keymap_new_from_device(context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return std::nullopt;
    }
    // the layout group in use now, but none of the modifiers that happen to be held
    const State live(xkb_x11_state_new_from_device(keymap.get(), connection, device));
    const State plain(xkb_state_new(keymap.get()));
    if (!live || !plain) {
        return std::nullopt;
    }
    const xkb_layout_index_t group = xkb_state_serialize_layout(live.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    xkb_state_update_mask(plain.get(), 0, 0, 0, 0, 0, group);
    char buffer[16] = {};
    // a dead key types nothing until the next key
    const int length = xkb_state_key_get_utf8(plain.get(), *keycode, buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        return std::nullopt;
    }
    return trimmedKeyText(std::string(buffer, static_cast<std::size_t>(length)));
}

} // namespace platform::KeyLayout
