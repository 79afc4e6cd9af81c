// HotKeyGrabber: registering system-wide key combinations, and the grabber that refuses every one.
#include "Platform/HotKeyGrabber.h"

#include <exception>

#include <QDBusConnection>
#include <QGuiApplication>

#include "GantrixKit/Log.h"
#include "Platform/PlatformError.h"
#include "Platform/PortalHotKeys.h"
#include "Platform/X11HotKeys.h"

namespace platform
{

std::set<std::uint32_t> RefusingGrabber::replace(const std::vector<HotKeyBinding> &bindings)
{
    std::set<std::uint32_t> ids;
    for (const HotKeyBinding &binding : bindings) {
        ids.insert(binding.id);
    }
    return ids;
}

void HotKeyGrabber::deliver(std::uint32_t id) const
{
    if (!pressed) {
        return;
    }
    try {
        pressed(id);
    } catch (const std::exception &e) {
        platformLog().error("hot key handler failed: {}", e.what());
    }
}

std::unique_ptr<HotKeyGrabber> HotKeyGrabber::live()
{
    const gantrix::Log log = platformLog();
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // in a Wayland session X11 grabs see keys only while an X11 window has focus: the portal is the real thing
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (wayland && PortalHotKeys::available(bus)) {
        return std::make_unique<PortalHotKeys>(bus);
    }
    if (std::unique_ptr<X11HotKeys> x11 = X11HotKeys::forApplication()) {
        if (wayland) {
            log.info("global hot keys through XWayland: they reach this program only where the compositor lets them");
        }
        return x11;
    }
    if (!wayland && PortalHotKeys::available(bus)) {
        return std::make_unique<PortalHotKeys>(bus);
    }
    log.info("global hot keys are not available on {}: no X11 display and no GlobalShortcuts portal",
        QGuiApplication::platformName().toStdString());
    return std::make_unique<RefusingGrabber>();
}

} // namespace platform
