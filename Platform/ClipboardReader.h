// ClipboardReader: the desktop's clipboard text, read once, whichever application owns it.
#pragma once

#include <functional>
#include <string>

#include "Platform/ClipboardText.h"

/// The one way this program reads the clipboard of other applications (the hot key and the command alike).
namespace platform::ClipboardReader
{

/// Reads the clipboard's text once and hands what it found to `done` on the main thread, maybe before returning.
/// On Wayland through the compositor's data-control interface where it offers one; else, as Wayland gives the
/// clipboard only to the focused client, through a small window on a connection of its own that takes the focus for
/// a moment with the click's activation `token` (may be empty); on X11 on a connection of its own. Every wait and
/// every read is bounded and runs off the main thread: an owner or a compositor that never answers makes the
/// clipboard unreadable, never a hang, and an owner handing over more than a link could be is read no further than
/// that. One read runs at a time: a call made while it runs gets its answer. Main thread only.
void read(const std::string &token, std::function<void(ClipboardRead)> done);

} // namespace platform::ClipboardReader
