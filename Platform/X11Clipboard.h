// X11Clipboard: the clipboard of every X client, read on a connection of its own with every read bounded.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "Platform/ClipboardText.h"

/// The X11 clipboard (the CLIPBOARD selection) read without Qt: an owner may hand over a text of any size, at once or
/// in pieces without end, so this takes no more than `ClipboardText::maxBytes` of it and stops there. It runs on a
/// connection of its own to the X server, so it blocks only its caller, and an owner that is this program itself
/// (Qt answering on the main thread) can still answer.
namespace platform::X11Clipboard
{

/// The clipboard of the X server at `display` (a name as DISPLAY gives it), read within `budget` (an owner that
/// answers late or never makes it silent). A text longer than `ClipboardText::maxBytes` is cut there, the rest never
/// read. Nothing when no X server answers there. Blocks: call it off the main thread.
std::optional<ClipboardRead> read(const std::string &display, std::chrono::milliseconds budget);

} // namespace platform::X11Clipboard
