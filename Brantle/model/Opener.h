// Opener and its errors: carries out launch plans and rule scripts, with the waits of a hand-off.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Brantle/model/DesktopServices.h"
#include "BrantleCore/LaunchPlan.h"
#include "GantrixKit/Expected.h"
#include "GantrixKit/Url.h"
#include "Platform/DesktopApp.h"
#include "Platform/Launcher.h"

namespace brantle
{

/// The error of a hand-off that failed on its own account: `kind` is missing (the target application is not there),
/// notHandedOff (the link did not reach it in time, or a step of the menu route failed) or needsAccess (the menu
/// route without the Accessibility grant). It has no text of its own: the message is the generic wording of an
/// error without a description, naming the case number.
gantrix::Error openError(gantrix::ErrorKind kind);

/// True when `error` is one of the three kinds `openError` makes.
bool isOpenError(const gantrix::Error &error);

/// A hand-off's completion that runs at most once, whichever path reaches it first.
class Once final
{
public:
    /// The completion: success when the link was handed over, else the error that stopped it.
    using Done = std::function<void(const gantrix::Expected<void> &)>;

    explicit Once(Done done);
    ~Once();
    Once(const Once &) = delete;
    Once &operator=(const Once &) = delete;

    /// Takes the completion, forgets it, then calls it; every later fire does nothing.
    void fire(const gantrix::Expected<void> &result = {});
    /// True until the first fire.
    bool pending() const { return static_cast<bool>(m_done); }
    /// How many hand-offs of this process have not ended yet.
    static int unfinished();

private:
    Done m_done;
};

/// Carries out launch plans and rule scripts. Keeps no state between calls; every report reaches the main thread.
namespace Opener
{

/// Told once on the main thread: success when handed over, else the error: an `openError`, tooLong when the link
/// made the program's arguments too long, platform when the desktop did not start the program.
using Completion = Once::Done;

/// The waits of a hand-off.
struct Timing {
    /// After an open or launch request: fail when no instance of the application runs by then.
    static constexpr std::chrono::milliseconds startedCheck{2000};
    /// The whole menu route must finish within this.
    static constexpr std::chrono::milliseconds deadline{2000};
    /// Between two readings of the File menu.
    static constexpr std::chrono::milliseconds menuPause{100};
    /// Readings of the File menu after the first.
    static constexpr int menuLookups = 8;
    /// Between two window counts.
    static constexpr std::chrono::milliseconds windowPause{80};
    /// Window counts after the first.
    static constexpr int windowCounts = 15;
    /// Position of the File menu in the menu bar.
    static constexpr int fileMenu = 2;
};

/// Everything a hand-off reaches: desktop services, the Accessibility grant, timers and work off the main thread.
/// The services and the pointers must stay valid while `alive()` is true.
struct Reach {
    /// Reaches these services; every other member is empty until set.
    explicit Reach(const DesktopServices &services)
        : desktop(services)
    {
    }

    /// The registry, launcher, Accessibility, scripts, running applications and their processes.
    const DesktopServices &desktop;
    /// Whether the program may use the Accessibility interface (read once, at the start of the menu route).
    bool accessGranted = false;
    /// Asks the user for the Accessibility grant.
    std::function<void()> needsAccess;
    /// Runs work on the main thread after a delay, unless the owner is gone by then.
    std::function<void(std::chrono::milliseconds, std::function<void()>)> after;
    /// Runs `slow` away from the main thread, then `then` with its result on the main thread.
    std::function<void(std::function<bool()> slow, std::function<void(bool)> then)> offMain;
    /// False once the owner of the services is gone; later steps then stop.
    std::function<bool()> alive;
    /// The activation tokens of the click whose link is handed over, asked only for a plan that brings its program to
    /// the front (which takes them: a second hand-off gets none); none when unset.
    std::function<platform::Activation()> takeActivation;
};

/// Starts handing a link over by `plan` with the application `app` (as the catalogue found it) and returns; `done`
/// is called exactly once on the main thread: before the return only when the hand-off cannot even start (no
/// Accessibility grant for the menu route, a start refused at once), else later.
void launch(const LaunchPlan &plan,
    const platform::DesktopApp &app,
    const std::shared_ptr<const Reach> &reach,
    Completion done);

/// Runs a rule script with the link as its argument (an executable file directly, any other readable file through
/// the shell); `failed` is called on the main thread with false when it cannot run or ends with a non-zero status,
/// and never on success.
void runScript(const std::string &path,
    const gantrix::Url &link,
    platform::Launcher &launcher,
    std::function<void(bool)> failed);

/// The script that sets Safari's front tab's address to `link` (it names Safari itself, whichever member of its
/// family was started); backslashes and double quotation marks in the link are escaped, so it cannot leave its
/// string.
std::string tabScript(std::string_view link);

} // namespace Opener

} // namespace brantle
