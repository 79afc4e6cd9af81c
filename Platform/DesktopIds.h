// The alias table between desktop-file IDs and the application identifiers of the routing core.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The one alias table between Linux desktop-file IDs and the application identifiers the routing core uses.
namespace platform::DesktopIds
{

/// The desktop-file ID without its ".desktop" ending ("firefox-esr.desktop" gives "firefox-esr").
std::string stripSuffix(std::string_view desktopId);

/// The application identifier of a desktop-file ID: the known alias ("google-chrome.desktop" gives
/// "com.google.Chrome"), else the ID without ".desktop".
std::string appId(std::string_view desktopId);

/// The desktop-file IDs (with ".desktop") that may carry an application identifier, most wanted first: the known
/// aliases, then the identifier itself as an ID (Flatpak IDs and unmapped applications).
std::vector<std::string> desktopIds(std::string_view appId);

} // namespace platform::DesktopIds
