// The X11 startup-notification "remove" message that ends the busy pointer of a click.
#pragma once

#include <string>
#include <string_view>

/// The X11 startup-notification protocol, for a click that opened nothing in the foreground: the desktop shows a busy
/// pointer from the click until the started program says its startup is complete.
namespace platform::StartupNotification
{

/// The protocol's "remove" message for a startup ID, with the value quoted as the protocol asks.
std::string removeMessage(std::string_view startupId);

/// Tells the X server's root window that the startup `startupId` is complete. False when there is nothing to tell
/// (empty ID) or no X display to tell it to (Wayland tokens simply lapse).
bool complete(const std::string &startupId);

} // namespace platform::StartupNotification
