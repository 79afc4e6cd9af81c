// LaunchedOutput: where the output of a program this process starts goes.
#pragma once

#include <string>
#include <string_view>

namespace platform
{

/// A descriptor, open for writing and closed on exec, for the output and errors of a program this process starts:
/// where the desktop sends a launched application's, the session's journal under `identifier` (a desktop-file ID or
/// a program's name), or the null device where there is no journal. Never this process's own output, so a browser's
/// messages don't fill the program's log. -1 only when not even the null device opens. The caller closes it.
int launchedOutput(std::string_view identifier);

/// The name a launched program's output is filed under: the desktop-file ID of `desktopFile` (its file name
/// without ".desktop") when given, else the file name of `program`.
std::string launchedIdentifier(std::string_view desktopFile, std::string_view program);

} // namespace platform
