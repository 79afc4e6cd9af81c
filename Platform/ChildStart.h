// ChildStart: starting a program without first copying this process, and without waiting for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "Platform/Launcher.h"

namespace platform
{

/// What a started program gets.
struct ChildSpec {
    std::vector<std::string> argv; ///< the program first: searched in PATH when it holds no "/"
    std::vector<std::string> environment; ///< "NAME=value" entries, the whole environment
    std::string workingDir; ///< empty: this process's
    /// When set, the program learns it was started for this desktop entry (GIO_LAUNCHED_DESKTOP_FILE with its own
    /// process number in GIO_LAUNCHED_DESKTOP_FILE_PID), as the desktop's own launch tells it.
    std::string desktopFile;
    bool inheritInput = false; ///< else its input is the null device
    /// its output and errors go to the null device; else where the desktop sends a launched application's
    /// (`launchedOutput`), never this process's
    bool quietOutput = false;
    bool reap = true; ///< false: the caller waits for it (and must)
};

/// Starts the program, its descriptors beyond the standard three closed, every signal at its default disposition
/// (none caught or ignored) and none blocked; this
/// process is not copied, so the start costs the same however large the process is. A program started with `reap`
/// is reaped by the main loop when it ends. The error when it could not be started: not found, not executable, or
/// no such working folder.
std::optional<gantrix::Error> startChild(ChildSpec spec, pid_t *started = nullptr);

/// Puts every signal back to its default disposition (none caught or ignored, whatever this process inherited) and
/// blocks none, as a program started from a fresh session has them. Only system calls: it runs in a child between
/// its start and the program it runs, whichever way it was started (GLib's and Qt's spawns included).
void resetSignalsForProgram() noexcept;

} // namespace platform
