// Opening at login through XDG autostart entries, and the settings and support links.
#include "GantrixUI/foundation/LoginItems.h"

#include <filesystem>

#include "GantrixKit/Bundle.h"
#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/MacCalls.h"
#include "Platform/AppRegistry.h"
#include "Platform/Autostart.h"
#include "Platform/ExecLine.h"
#include "Platform/PlatformError.h"
#include "Platform/SettingsPages.h"

namespace gantrix
{

namespace
{

// Names the autostart entry: the bundle's main identifier, else the fallback identifier.
std::string mainId()
{
    return Bundle::mainIdentifier().value_or(std::string(Bundle::fallbackIdentifier));
}

// Resolves /proc/self/exe to the running executable's absolute path; a failure becomes a platform
// error carrying the system message.
Expected<std::string> ownProgram()
{
    std::error_code ec;
    const auto path = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) {
        return platform::platformError("cannot name this program: " + ec.message());
    }
    return path.string();
}

// Each page address is fixed text that always parses.
Url pane(std::string_view anchor)
{
    return *Url::parse("x-apple.systempreferences:com.apple.preference.security?" + std::string(anchor));
}

} // namespace

namespace LoginItem
{

// The return after the switch covers a value outside the three enumerators, which reads as "off".
std::string_view toString(Status status)
{
    switch (status) {
    case Status::on:
        return "on";
    case Status::off:
        return "off";
    case Status::needsApproval:
        return "needsApproval";
    }
    return "off";
}

// Only ever reports on or off.
Status status()
{
    return platform::Autostart::live().isEnabled(mainId()) ? Status::on : Status::off;
}

// Turning off needs no program path. Turning on fails with ownProgram's error before any entry is
// written; otherwise the entry runs this program with the login switch as its only argument.
Expected<void> setOpenAtLogin(bool on)
{
    const auto autostart = platform::Autostart::live();
    if (!on) {
        return autostart.disable(mainId());
    }
    const Expected<std::string> program = ownProgram();
    if (!program) {
        return program.error();
    }
    return autostart.enable(mainId(),
        OwnerConfig::main().product().name,
        {*program, std::string(platform::Autostart::loginSwitch)});
}

void openSettings()
{
    platform::SettingsPages::open(platform::SettingsPages::Page::loginItems);
}

bool helperOn(std::string_view identifier)
{
    return platform::Autostart::live().isEnabled(identifier);
}

// The command comes from the Exec line of the application's installed desktop entry; an unknown
// identifier, or an Exec line giving no program, yields "no application" followed by the
// identifier.
Expected<void> setHelper(std::string_view identifier, bool on)
{
    const auto autostart = platform::Autostart::live();
    if (!on) {
        return autostart.disable(identifier);
    }
    const auto app = platform::liveAppRegistry().appById(identifier);
    const auto command = app ? platform::ExecLine::program(app->exec) : std::nullopt;
    if (!command) {
        return platform::platformError("no application " + std::string(identifier));
    }
    return autostart.enable(identifier, app->name, *command);
}

} // namespace LoginItem

namespace Links
{

const Url &accessibilityPane()
{
    // Parsed once, on the first call; later calls return the same object.
    static const Url url = pane("Privacy_Accessibility");
    return url;
}

const Url &screenCapturePane()
{
    static const Url url = pane("Privacy_ScreenCapture");
    return url;
}

const Url &microphonePane()
{
    static const Url url = pane("Privacy_Microphone");
    return url;
}

const Url &cameraPane()
{
    static const Url url = pane("Privacy_Camera");
    return url;
}

const Url &inputMonitoringPane()
{
    static const Url url = pane("Privacy_ListenEvent");
    return url;
}

const Url &fullDiskAccessPane()
{
    static const Url url = pane("Privacy_AllFiles");
    return url;
}

std::optional<Url> notifications(std::string_view bundleId)
{
    // The identifier is appended as given; none when the result does not parse.
    return Url::parse(
        "x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=" + std::string(bundleId));
}

std::optional<Url> support(const OwnerConfig &config)
{
    const auto address = config.value("GXSupportEmail");
    if (!address) {
        return std::nullopt;
    }
    // The address becomes the mailto path, and the subject comes from Copy for the configured
    // product.
    UrlComponents parts;
    parts.scheme = "mailto";
    parts.path = *address;
    parts.setQueryItems({QueryItem{"subject", Copy::Settings::supportSubject(config.product())}});
    return parts.url();
}

void open(const std::optional<Url> &url, const MacCalls &calls)
{
    // Does nothing when there is no address or no open function is set.
    if (url && calls.open) {
        calls.open(*url);
    }
}

} // namespace Links

} // namespace gantrix
