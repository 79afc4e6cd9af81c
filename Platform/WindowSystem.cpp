// Whether the application runs as a native Wayland client.
#include "Platform/WindowSystem.h"

#include <QGuiApplication>
#include <QStringList>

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
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    return qEnvironmentVariableIsEmpty("SWAYSOCK") && !desktops.contains(QLatin1String("sway"), Qt::CaseInsensitive);
}

} // namespace platform::WindowSystem
