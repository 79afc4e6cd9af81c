// LoginItem: opening at login through XDG autostart entries, and the kit's settings links.
#pragma once

#include <optional>
#include <string_view>

#include "GantrixKit/Expected.h"
#include "GantrixKit/OwnerConfig.h"
#include "GantrixKit/Url.h"

namespace gantrix
{

struct MacCalls;

/// Whether the application (or a helper application) opens when the user logs in: an XDG autostart entry named
/// after its identifier.
namespace LoginItem
{

/// The state of a login item.
enum class Status {
    on,
    off,
    needsApproval, ///< waiting for the user's approval; autostart entries never wait, so never reported here
};

/// "on", "off" or "needsApproval".
std::string_view toString(Status status);

/// The main application's login item: on when its autostart entry exists and is neither hidden nor switched off.
Status status();
/// Turns opening at login on (an entry starting this program) or off; else the platform error.
Expected<void> setOpenAtLogin(bool on);
/// Shows the desktop's page of login items where it has one; else nothing.
void openSettings();
/// True exactly when the helper's login item is on.
bool helperOn(std::string_view identifier);
/// Turns a helper application's login item on (its installed desktop entry's program) or off; else the platform
/// error, also when no application has that identifier.
Expected<void> setHelper(std::string_view identifier, bool on);

} // namespace LoginItem

/// Addresses of the settings pages the kit sends the user to, and the support mail link.
namespace Links
{

/// The settings page of the Accessibility permission.
const Url &accessibilityPane();
/// The settings page of the screen-capture permission.
const Url &screenCapturePane();
/// The settings page of the microphone permission.
const Url &microphonePane();
/// The settings page of the camera permission.
const Url &cameraPane();
/// The settings page of the input-monitoring permission.
const Url &inputMonitoringPane();
/// The settings page of the full-disk-access permission.
const Url &fullDiskAccessPane();
/// The notifications page of one application; none when the identifier cannot stand in an address.
std::optional<Url> notifications(std::string_view bundleId);
/// "mailto:<GXSupportEmail>?subject=<product name> support", the subject percent-encoded as a query value; none
/// without a usable support address.
std::optional<Url> support(const OwnerConfig &config);
/// Opens the address through `calls` (the owner's system calls); nothing for none.
void open(const std::optional<Url> &url, const MacCalls &calls);

} // namespace Links

} // namespace gantrix
