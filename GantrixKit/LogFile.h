// LogFile: how a log file is opened, by the start that points a program's output at it and by the log that sets a
// full one aside alike.
#pragma once

#include <filesystem>

namespace gantrix::LogFile
{

/// A descriptor of `path` opened to append to (blocking writes, closed on exec), created readable by this user alone
/// when missing; -1 with errno set when it cannot be opened or is no regular file (a symbolic link, a pipe, a
/// socket, a device, a folder), which is never waited for.
int open(const std::filesystem::path &path);

} // namespace gantrix::LogFile
