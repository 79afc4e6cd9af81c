// FakeDesktop: the one made-up desktop a model runs on outside a real session, for tests, galleries and benchmarks.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Brantle/model/DesktopServices.h"
#include "Platform/SessionWindows.h"
#include "testsupport/FakeAccessibility.h"
#include "testsupport/FakeAppRegistry.h"
#include "testsupport/FakeAppleScript.h"
#include "testsupport/FakeLauncher.h"

namespace gantrix
{
class AppContext;
} // namespace gantrix

namespace testsupport
{

/// The Platform fakes, what the desktop says runs, and the desktop services over them. Nothing reaches the real
/// system: the services' system calls change nothing. Must outlive every model built on its services.
class FakeDesktop
{
public:
    FakeDesktop() = default;
    FakeDesktop(const FakeDesktop &) = delete;
    FakeDesktop &operator=(const FakeDesktop &) = delete;

    /// Adds an installed application `<desktopId>.desktop` named `name` opening `schemes`, its entry written into
    /// `folder` (default: $XDG_DATA_HOME/applications), so its path exists. `icon` is the entry's icon as given.
    const platform::DesktopApp &addApp(const std::string &desktopId,
        const std::string &name,
        const std::vector<std::string> &schemes = {"http", "https"},
        const std::filesystem::path &folder = {},
        const std::string &icon = {});

    /// The services over the fakes below: the running applications, their processes and the window owners as held
    /// here when asked; a handler change succeeds at once; the login item is off; panels are cancelled; opening,
    /// revealing, quitting and the alert sound do nothing. No clipboard is set.
    brantle::DesktopServices services();

    FakeAppRegistry registry;
    FakeLauncher launcher;
    FakeAccessibility accessibility;
    FakeAppleScript appleScript;
    /// What the desktop says runs now (application identifiers).
    std::vector<std::string> running;
    /// The processes of a running application; none when not listed.
    std::map<std::string, std::vector<int>, std::less<>> pids;
    /// Who owns the session's windows; none: the session cannot tell.
    std::optional<platform::WindowOwners> windowOwners;
};

/// Brantle's own application context as the fake desktop runs it: its bundle identifier, its name "Brantle" and its
/// link scheme "brantle", plus the information entries of `moreInfo`.
std::unique_ptr<gantrix::AppContext> brantleContext(const std::map<std::string, std::string> &moreInfo = {});

} // namespace testsupport
