// WaylandOffer: the waits of a clipboard reader on a Wayland connection of its own, and the read of an offer.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Platform/ClipboardText.h"

struct wl_display;

/// What the clipboard readers that run on a Wayland connection of their own share: every wait has a deadline.
namespace platform::WaylandOffer
{

using Clock = std::chrono::steady_clock;

/// Sends what is queued and handles the compositor's events until `done` holds, at most until `deadline`; false when
/// it does not in time or the connection fails.
bool dispatchUntil(wl_display *display, Clock::time_point deadline, const std::function<bool()> &done);

/// Waits, at most until `deadline`, for the compositor to answer everything asked so far; false when it does not in
/// time or the connection fails.
bool roundTrip(wl_display *display, Clock::time_point deadline);

/// The text of an offer of `types`, asked for with `receive` (the type and the pipe's writing end, which the
/// request copies) and read until `deadline`: no text type gives `noText`, an owner that does not finish writing in
/// time `ownerSilent`, at most `ClipboardText::maxBytes` are read.
ClipboardRead read(wl_display *display,
    const std::vector<std::string> &types,
    const std::function<void(const char *type, int fd)> &receive,
    Clock::time_point deadline);

} // namespace platform::WaylandOffer
