// Hands an own-scheme link to the running application over the session bus, starting it when needed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

/// Hands an own-scheme URL to the running application over the session bus, where the application can tell from
/// the kernel which program called it. Needs no Qt application object.
namespace brantle::AppHandOff
{

/// Calls org.freedesktop.Application.Open with `url` on the application's bus name, first starting the application
/// through its desktop entry when no process owns the name, and waits for the reply. True when the application took
/// the call; false when it could not be reached or started in time (the reason is written to `error`).
bool open(const std::string &url, std::string *error = nullptr);

/// Names the session bus this program's bus libraries use: only this user's own bus daemon, never a name another
/// user may swap nor a bus started for this program (`platform::ProcessEnvironment::settleSessionBus`). Called at
/// the program's start, before any thread.
void settleSessionBus();

/// Starts the application from its desktop entry and waits up to `deadline` for its bus name to be owned; true when
/// it answers.
bool start(std::chrono::milliseconds deadline, std::string *error = nullptr);

/// Why the application could not be started, in this program's words, for GIO's error of domain `domain` and code
/// `code`: a process or the memory for one that could not be had says so, and any other failure that the start
/// failed. The library's own words are never shown.
std::string notStarted(std::uint32_t domain, int code);

} // namespace brantle::AppHandOff
