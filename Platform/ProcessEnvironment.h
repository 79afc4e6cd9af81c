// This process's environment and command line, and the environment its children get.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

/// This process's environment and command line, and the environment its children get.
namespace platform::ProcessEnvironment
{

/// The process environment as a map (read afresh on each call).
std::map<std::string, std::string> current();

/// The command-line arguments as the kernel keeps them, the program path first; empty when unreadable.
std::vector<std::string> arguments();

/// Variables that belong to the launch of this process and must not leak into the programs it starts, with those
/// this process set for itself (`setForThisProcess`).
const std::vector<std::string_view> &launcherVariables();

/// Sets `name` to `value` for this process only, unless it is already set; a name set so is one of the launcher
/// variables from then on. Call before any thread starts.
void setForThisProcess(std::string_view name, std::string_view value);

/// What `settleSessionBus` sets for this process, given its `environment`: DBUS_SESSION_BUS_ADDRESS when none is
/// named (`runtimeBusForThisProcess`), and GSETTINGS_BACKEND "memory" when XDG_RUNTIME_DIR names a folder that is not
/// private to this user (`isPrivateFolder`), where the desktop settings library would read and create its files.
std::map<std::string, std::string> settledFor(const std::map<std::string, std::string> &environment);

/// Names the session bus for this process's own bus libraries when the environment names none: the user's own
/// runtime bus as checked (`runtimeBusForThisProcess`), else "disabled:", so that they reach only this user's bus
/// daemon and never start one; and keeps the desktop settings library out of a runtime folder that fails that check
/// (`settledFor`). A variable the user set stays as set. What this process starts gets the environment as it was.
/// Call before any thread starts.
void settleSessionBus();

/// The environment ("NAME=value" entries) with the launcher variables removed, order kept.
std::vector<std::string> forChild(const std::vector<std::string> &environment);

/// This process's environment as "NAME=value" entries, with the launcher variables removed.
std::vector<std::string> forChild();

} // namespace platform::ProcessEnvironment
