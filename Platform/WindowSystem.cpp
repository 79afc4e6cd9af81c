// Whether the application runs as a native Wayland client.
#include "Platform/WindowSystem.h"

#include <QGuiApplication>

namespace platform::WindowSystem
{

bool wayland()
{
    // "wayland", "wayland-egl", "wayland-brcm": every flavour of Qt's Wayland platform
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace platform::WindowSystem
