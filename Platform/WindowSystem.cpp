// Whether the application runs as a native Wayland client.
#include "Platform/WindowSystem.h"

#include <cstdlib>

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QStringList>
#include <QWindow>

#include "Platform/WaylandSeat.h"

namespace platform::WindowSystem
{

bool wayland()
{
    // "wayland", "wayland-egl", "wayland-brcm": every flavour of Qt's Wayland platform
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool titleBars()
{
    // the environment may have let Qt draw its own
    return !wayland() || WaylandSeat::compositorDecorates()
        || qEnvironmentVariable("QT_WAYLAND_DISABLE_WINDOWDECORATION") == QLatin1String("0");
}

bool activationTakesKeys()
{
    if (!wayland()) {
        return true;
    }
    // XDG_CURRENT_DESKTOP may list several names separated by colons, e.g. "sway:wlroots" gives
    // two entries, and each is compared ignoring case.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    // Either sign alone marks sway: a SWAYSOCK variable that is set and not empty, or that name in
    // the desktop list.
    return qEnvironmentVariableIsEmpty("SWAYSOCK") && !desktops.contains(QLatin1String("sway"), Qt::CaseInsensitive);
}

std::optional<bool> holdsKeys(const QWindow *window)
{
    // The X11 native interface exists only under Qt's xcb platform, so on Wayland or with no
    // application object the answer is none.
    auto *x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (window == nullptr || x11 == nullptr || x11->connection() == nullptr) {
        return std::nullopt;
    }
    xcb_connection_t *connection = x11->connection();
    // Waits for the server's reply; a null reply, from an error or a broken connection, gives
    // none.
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (reply == nullptr) {
        return std::nullopt;
    }
    // Only an exact match with this window's native id counts as holding the keyboard.
    const bool held = reply->focus == static_cast<xcb_window_t>(window->winId());
    std::free(reply);
    return held;
}

} // namespace platform::WindowSystem
