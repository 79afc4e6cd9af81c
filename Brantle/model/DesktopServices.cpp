// The live desktop services: the registry, launcher, accessibility, scripts and running applications.
#include "Brantle/model/DesktopServices.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include "BrantleForward/Programs.h"
#include "GantrixKit/Date.h"
#include "Platform/Accessibility.h"
#include "Platform/ActivationToken.h"
#include "Platform/AppRegistry.h"
#include "Platform/AppleScript.h"
#include "Platform/ClipboardReader.h"
#include "Platform/HeldKeys.h"
#include "Platform/Launcher.h"
#include "Platform/ProcessIdentity.h"
#include "Platform/RunningApps.h"
#include "Platform/UserDesktopEntry.h"

namespace brantle
{

namespace
{

// This application's program files: this one and the forwarder beside it, which is the bus peer of a link clicked
// elsewhere and passes it on for its parent.
std::vector<std::string> ownPrograms()
{
    std::error_code ec;
    const std::string self = std::filesystem::canonical("/proc/self/exe", ec).string();
    if (ec) {
        return {};
    }
    return {self, programs::beside(self, programs::forwarder)};
}

} // namespace

DesktopServices DesktopServices::live(const std::string &selfID)
{
    platform::AppRegistry &registry = platform::liveAppRegistry();
    // one identity for the process, made on first use: it keeps the program files of the desktop entries until the
    // list changes, for senders, running applications and their processes alike
    const auto identity = [&registry, selfID, held = std::make_shared<std::unique_ptr<platform::ProcessIdentity>>()]()
        -> const platform::ProcessIdentity & {
        if (!*held) {
            *held = std::make_unique<platform::ProcessIdentity>(registry, selfID, "/proc", ownPrograms());
        }
        return **held;
    };
    DesktopServices services{registry,
        platform::liveLauncher(),
        platform::liveAccessibility(),
        platform::liveAppleScript(),
        [identity] {
            return platform::runningApps(identity());
        }};
    services.pidsOf = [identity](std::string_view appId) {
        return identity().pidsOf(appId);
    };
    services.windowOwners = &platform::SessionWindows::read;
    services.mac = gantrix::MacCalls::live();
    services.setHandler = &DesktopServices::liveSetHandler;
    services.beep = &DesktopServices::liveBeep;
    services.forgetHandler = &DesktopServices::liveForgetHandler;
    services.installEntry = &DesktopServices::liveInstallEntry;
    services.senderApp = [identity](int pid) {
        return identity().senderApp(pid);
    };
    services.modifierFlags = platform::HeldKeys::flags;
    services.uptime = gantrix::uptimeSeconds;
    services.activateWith = [](QWidget *window, const platform::Activation &activation) {
        if (window != nullptr) {
            platform::ActivationToken::bringForward(window->windowHandle(), activation);
        }
    };
    services.readClipboard = platform::ClipboardReader::read;
    return services;
}

namespace
{

// A refusing launch answers a handler change at once, before the call returns.
bool refusedAtOnce(const HandlerCompletion &done)
{
    const auto &why = DefaultHandlerSeam::reason();
    if (why && done) {
        done(DefaultHandlerSeam::refused(*why));
    }
    return why.has_value();
}

} // namespace

void DesktopServices::liveForgetHandler(const std::string &app, const std::string &scheme, HandlerCompletion done)
{
    if (refusedAtOnce(done)) {
        return;
    }
    DefaultHandlerSeam::forget(platform::liveAppRegistry(), app, scheme, std::move(done));
}

gantrix::Expected<std::string> DesktopServices::liveInstallEntry(const std::string &desktopId, const std::string &entry)
{
    // a refusing launch leaves no entry and no refreshed database behind: the entry alone can change a handler
    if (const auto &why = DefaultHandlerSeam::reason()) {
        return DefaultHandlerSeam::refused(*why);
    }
    return platform::UserDesktopEntry::install(desktopId, entry);
}

void DesktopServices::liveSetHandler(const std::string &app, const std::string &scheme, HandlerCompletion done)
{
    if (refusedAtOnce(done)) {
        return;
    }
    DefaultHandlerSeam::setDefault(app, scheme, std::move(done));
}

void DesktopServices::liveBeep()
{
    // the sound needs the widget application; without one there is nothing to play it
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::beep();
    }
}

} // namespace brantle
