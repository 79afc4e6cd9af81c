// StripSurface: picks the window system's form.
#include "Platform/StripSurface.h"

#include <QGuiApplication>
#include <QWindow>

namespace platform
{

// A null window, no application, no native handle or a hidden window gives none; "xcb" picks the
// X11 form, any name starting with "wayland" the Wayland form.
std::unique_ptr<StripSurface> StripSurface::over(QWindow *window)
{
    if (window == nullptr || qGuiApp == nullptr || !window->handle() || !window->isVisible()) {
        return nullptr;
    }
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        return x11StripSurface(window);
    }
    if (platform.startsWith(QLatin1String("wayland"))) {
        return waylandStripSurface(window);
    }
    return nullptr;
}

} // namespace platform
