// DesktopServices: the desktop services the model drives, live in a normal start and faked in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Brantle/model/DefaultHandlerSeam.h"
#include "GantrixUI/foundation/MacCalls.h"
#include "Platform/SessionWindows.h"

class QWidget;
#include "Platform/ClipboardText.h"

namespace platform
{
class Accessibility;
class AppleScript;
class AppRegistry;
class Launcher;
struct Activation;
} // namespace platform

namespace brantle
{

/// The application's one record of desktop services: everything the delegate, the model and its hand-offs read
/// and drive outside the program. Built once at the program's start (`live`), or from fakes in tests, and handed
/// by reference to whoever needs it; it must outlive every holder. Never changed after it is built.
struct DesktopServices {
    /// Installed applications and default handlers (the workspace).
    platform::AppRegistry &registry;
    /// Starts applications and rule scripts.
    platform::Launcher &launcher;
    /// Reading and pressing another application's menus.
    platform::Accessibility &accessibility;
    /// Scripts that drive another application.
    platform::AppleScript &appleScript;
    /// Application identifiers of the running processes, in process order (repeats possible).
    std::function<std::vector<std::string>()> runningApps;
    /// Process IDs of an application's running processes, ascending. Unset: none.
    std::function<std::vector<int>(std::string_view appId)> pidsOf{};
    /// Who owns the session's windows, where the session can tell. Unset or none: it cannot.
    std::function<std::optional<platform::WindowOwners>()> windowOwners{};

    /// The interface kit's seam: login item, quitting, opening, revealing, file panels, the clipboard.
    gantrix::MacCalls mac{};
    /// Makes an application the default handler of a URL scheme (`app` is its desktop file's path).
    std::function<void(const std::string &app, const std::string &scheme, HandlerCompletion done)> setHandler{};
    /// Plays the alert sound.
    std::function<void()> beep{};
    /// Takes an application out of a scheme's handlers again. Unset: nothing to take out, the completion runs at
    /// once with success.
    std::function<void(const std::string &app, const std::string &scheme, HandlerCompletion done)> forgetHandler{};
    /// Writes the user's own desktop entry of a build that was never installed (`UserDesktopEntry::install`) and
    /// returns its path, else the error. Unset: written as is.
    std::function<gantrix::Expected<std::string>(const std::string &desktopId, const std::string &entry)>
        installEntry{};

    /// The application of a sending process, walking past launchers.
    std::function<std::optional<std::string>(int pid)> senderApp{};
    /// The modifier keys held now, as platform event flags.
    std::function<std::uint64_t()> modifierFlags{};
    /// Seconds of system uptime now.
    std::function<double()> uptime{};
    /// Ends the desktop's startup feedback of a click that opened nothing in the front. Unset: the X11 "remove"
    /// message for its startup ID.
    std::function<void(const platform::Activation &)> completeStartup{};
    /// Reads the clipboard once for the click whose activation token is given and hands what it found to the
    /// completion, maybe before returning. Unset: the interface kit's clipboard (`mac.pasteboard()`), at once.
    std::function<void(const std::string &token, std::function<void(platform::ClipboardRead)> done)> readClipboard{};
    /// Brings a window of the program, shown just now or already open, to the front with a click's activation
    /// tokens (live: `platform::ActivationToken::bringForward`); unset: nothing.
    std::function<void(QWidget *window, const platform::Activation &activation)> activateWith{};

    /// The desktop's own services for the program `selfID`: the live registry, launcher, Accessibility and
    /// scripts, running applications and their processes from /proc, `MacCalls::live()`, the live handler change, entry
    /// writer and alert sound, the clipboard of every application, senders from /proc and the desktop entries, the held
    /// keys where the session tells them, the monotonic clock.
    static DesktopServices live(const std::string &selfID);
    /// Refuses at once, before returning, in a refusing launch (the completion gets `DefaultHandlerSeam::Refused`);
    /// else `DefaultHandlerSeam::setDefault`.
    static void liveSetHandler(const std::string &app, const std::string &scheme, HandlerCompletion done);
    /// Refuses at once in a refusing launch, like `liveSetHandler`; else `DefaultHandlerSeam::forget` on the live
    /// registry.
    static void liveForgetHandler(const std::string &app, const std::string &scheme, HandlerCompletion done);
    /// Throws `DefaultHandlerSeam::Refused` in a refusing launch before anything is written; else writes the entry
    /// and refreshes the desktop database.
    static gantrix::Expected<std::string> liveInstallEntry(const std::string &desktopId, const std::string &entry);
    /// Plays the desktop's alert sound.
    static void liveBeep();
};

} // namespace brantle
