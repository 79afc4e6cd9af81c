// The modifier keys held now: asked of the X11 server, or read from the keyboards' input devices.
#include "Platform/HeldKeys.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>

#include "Platform/KeyAdapter.h"
#include "Platform/WindowSystem.h"

namespace platform::HeldKeys
{
namespace
{

using KeyBits = std::array<unsigned char, KEY_MAX / 8 + 1>;

std::optional<bool> &overridden()
{
    static std::optional<bool> value;
    return value;
}

std::optional<std::vector<std::uint32_t>> &overriddenKeys()
{
    static std::optional<std::vector<std::uint32_t>> value;
    return value;
}

bool isSet(std::span<const unsigned char> bits, int key)
{
    const auto byte = static_cast<std::size_t>(key / 8);
    return byte < bits.size() && (bits[byte] & (1u << (key % 8))) != 0;
}

// An open device, closed when it goes.
class Device
{
public:
    explicit Device(const std::filesystem::path &path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~Device()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // The device's key bits of `request` (which keys it has, or which are down); none when it cannot be asked.
    std::optional<KeyBits> keyBits(unsigned long request) const
    {
        KeyBits bits{};
        if (m_fd < 0 || ::ioctl(m_fd, request, bits.data()) < 0) {
            return std::nullopt;
        }
        return bits;
    }

    // A keyboard has letters and modifiers; mice, power buttons and lid switches have keys too, but not these.
    bool isKeyboard() const
    {
        const std::optional<KeyBits> has = keyBits(EVIOCGBIT(EV_KEY, sizeof(KeyBits)));
        return has && isSet(*has, KEY_A) && isSet(*has, KEY_LEFTSHIFT);
    }

private:
    int m_fd;
};

// Every keyboard this user may read, each asked with `visit` until it returns false.
template<class Visit>
void eachKeyboard(Visit &&visit)
{
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/dev/input", ec)) {
        if (!entry.path().filename().string().starts_with("event")) {
            continue;
        }
        const Device device(entry.path());
        if (device.isKeyboard() && !visit(device)) {
            return;
        }
    }
}

} // namespace

Qt::KeyboardModifiers fromKeyBits(std::span<const unsigned char> bits)
{
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ShiftModifier, isSet(bits, KEY_LEFTSHIFT) || isSet(bits, KEY_RIGHTSHIFT));
    modifiers.setFlag(Qt::ControlModifier, isSet(bits, KEY_LEFTCTRL) || isSet(bits, KEY_RIGHTCTRL));
    modifiers.setFlag(Qt::AltModifier, isSet(bits, KEY_LEFTALT) || isSet(bits, KEY_RIGHTALT));
    modifiers.setFlag(Qt::MetaModifier, isSet(bits, KEY_LEFTMETA) || isSet(bits, KEY_RIGHTMETA));
    return modifiers;
}

bool readable()
{
    if (overridden()) {
        return *overridden();
    }
    if (!WindowSystem::wayland()) {
        return true;
    }
    bool found = false;
    eachKeyboard([&found](const Device &) {
        found = true;
        return false;
    });
    return found;
}

std::uint64_t flags()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        return KeyAdapter::eventFlags(QGuiApplication::queryKeyboardModifiers());
    }
    if (!WindowSystem::wayland()) {
        return 0;
    }
    // a key held on any keyboard counts, as it does for the desktop
    Qt::KeyboardModifiers held;
    eachKeyboard([&held](const Device &device) {
        if (const std::optional<KeyBits> down = device.keyBits(EVIOCGKEY(sizeof(KeyBits)))) {
            held |= fromKeyBits(*down);
        }
        return true;
    });
    return KeyAdapter::eventFlags(held);
}

void overrideReadable(std::optional<bool> value)
{
    overridden() = value;
}

std::optional<std::vector<std::uint32_t>> keysDown()
{
    if (overriddenKeys()) {
        return overriddenKeys();
    }
    auto *x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        return std::nullopt;
    }
    xcb_query_keymap_reply_t *reply = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (reply == nullptr) {
        return std::nullopt;
    }
    // one bit a key code, the lowest code first
    std::vector<std::uint32_t> down;
    for (std::uint32_t code = 0; code < 256; ++code) {
        if ((reply->keys[code / 8] & (1u << (code % 8))) != 0) {
            down.push_back(code);
        }
    }
    std::free(reply);
    return down;
}

void overrideKeysDown(std::optional<std::vector<std::uint32_t>> value)
{
    overriddenKeys() = std::move(value);
}

} // namespace platform::HeldKeys
