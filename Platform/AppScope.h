// Which application a process belongs to, from its systemd unit or its Flatpak sandbox info.
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// What the kernel's process files say about the application a process belongs to.
namespace platform::AppScope
{

/// The desktop-file ID (without ".desktop") named by the systemd application unit in a /proc/PID/cgroup text
/// ("app-gnome-firefox\x2desr-2345.scope" gives "firefox-esr"); none outside an application unit.
std::optional<std::string> fromCgroup(std::string_view cgroup);

/// The application ID of a Flatpak sandbox from its .flatpak-info text ([Application] name=...); none otherwise.
std::optional<std::string> fromFlatpakInfo(std::string_view info);

/// The parent process ID from a /proc/PID/stat text; none when it cannot be read.
std::optional<int> parentFromStat(std::string_view stat);

} // namespace platform::AppScope
