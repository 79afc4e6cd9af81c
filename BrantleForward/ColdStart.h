// ColdStart: the application started detached for links, and its one answer to the forwarder that waits for it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

/// A cold start for links: the forwarder starts the application detached from its caller (a session of its own, no
/// terminal, its output in the background log) and waits until the application says whether it took the links, so
/// the command ends as a hand-off to a running instance does. Both sides are here; only the C library is used.
namespace brantle::ColdStart
{

/// Opens `file` to append to, creating its folders, readable by this user alone; -1 when it cannot or when the name
/// is no regular file (a symbolic link, a pipe, a device), which it never waits for.
int openLog(const std::string &file);

/// Starts `application` with the arguments `argv` (`argv[0]` is replaced) detached, its input the null device and its
/// output appended to `log` (the null device when empty or it cannot be opened), told to show nothing of its own and,
/// when `asked`, that no instance answered just now; then waits up to `deadline` for its answer, passing every quit
/// signal this process receives meanwhile on to it. Prints what the application says to the caller on stderr; returns
/// 0 when it took the links (or handed them to an instance that came meanwhile), else 1.
int startDetached(const std::string &application,
    char **argv,
    const std::string &log,
    bool asked,
    std::chrono::milliseconds deadline);

/// The descriptor the forwarder that started this process waits on, taken out of the environment either way; none
/// when the variable names another process (it was inherited) or no open pipe. It is closed for the programs this
/// process starts.
std::optional<int> takeReport();

/// Asks the forwarder waiting on `report` whether it still waits, right before the links are taken: true once it
/// said so, and from then on it waits for the answer (`answer`) however near its deadline was. False when it has
/// given up (it has told its caller the links were not taken, so they must not be) or says nothing within
/// `patience`; `report` is closed then, after a word saying so to a forwarder that may still read.
bool stillWaited(int report, std::chrono::milliseconds patience);

/// Answers the forwarder once on `report` and closes it: whether the links were taken, and what to tell its caller.
void answer(int report, bool taken, std::string_view said);

} // namespace brantle::ColdStart
