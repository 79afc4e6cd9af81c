// Writing the user's own desktop entry for a program that was never installed.
#pragma once

#include <string>

#include "GantrixKit/Expected.h"

/// The user's own desktop entry for a program that was never installed (as self-contained applications write).
namespace platform::UserDesktopEntry
{

/// `entry` with the program of every Exec and TryExec line (the entry's and its actions') that names `name`
/// replaced by the full path `program`.
std::string pointedAt(const std::string &entry, const std::string &name, const std::string &program);

/// Writes `entry` as `<desktopId>.desktop` into $XDG_DATA_HOME/applications (atomically) and refreshes that folder's
/// desktop database, through which GIO sees its link kinds; the entry's path, else the platform error.
gantrix::Expected<std::string> install(const std::string &desktopId, const std::string &entry);

} // namespace platform::UserDesktopEntry
