// DataControlClipboard: the clipboard of every application, read through the compositor's data-control interface.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "Platform/ClipboardText.h"

/// The Wayland clipboard read through the data-control interface (wlr, offered by sway and KWin), which hands the
/// selection to a client that has no focus. It runs on a connection of its own to the compositor, so it blocks only
/// its caller, never Qt's connection, and works whichever platform Qt itself runs on.
namespace platform::DataControlClipboard
{

/// The clipboard of the compositor at the Wayland display `display` (a name as WAYLAND_DISPLAY gives it), read
/// within `budget` counted from when the compositor has listed its interfaces (an owner that answers late or never
/// makes it unreadable; the listing has a bound of its own, as a compositor may look the program up first).
/// Nothing when no compositor answers there or it offers no data control. Blocks: call it off the main thread.
std::optional<ClipboardRead> read(const std::string &display, std::chrono::milliseconds budget);

} // namespace platform::DataControlClipboard
