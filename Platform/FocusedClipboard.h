// FocusedClipboard: the Wayland clipboard read by a window of its own that takes the focus, off Qt altogether.
#pragma once

#include <chrono>
#include <string>

#include "Platform/ClipboardText.h"

/// Where the compositor offers no data control, Wayland hands the clipboard only to the client with the keyboard: a
/// small window on a connection of its own to the compositor takes the focus for a moment (with a click's activation
/// token, when given) and reads the selection it is handed. It never touches Qt's connection, whose clipboard reads
/// wait on the main thread, and blocks only its caller.
namespace platform::FocusedClipboard
{

/// The clipboard of the compositor at the Wayland display `display` (as WAYLAND_DISPLAY names it): the window waits
/// for the focus within `focusBudget`, and the owner's text is read within `budget` from then. Unreadable when no
/// compositor answers there, it lacks what a window needs, or the focus does not come in time. Blocks: call it off
/// the main thread.
ClipboardRead read(const std::string &display,
    const std::string &token,
    std::chrono::milliseconds focusBudget,
    std::chrono::milliseconds budget);

} // namespace platform::FocusedClipboard
