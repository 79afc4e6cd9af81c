// X11Window: a window of a client's own that is never shown, for what the X server delivers to a window.
#pragma once

#include <cstdint>

#include <xcb/xcb.h>

namespace platform::X11
{

/// A new input-only window under `root`, never mapped, that gets the `events` (an XCB_EVENT_MASK_* set) done to it:
/// a place for a selection to be owned or written to.
inline xcb_window_t hiddenWindow(xcb_connection_t *connection, xcb_window_t root, std::uint32_t events)
{
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection,
        XCB_COPY_FROM_PARENT,
        window,
        root,
        0,
        0,
        1,
        1,
        0,
        XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT,
        XCB_CW_EVENT_MASK,
        &events);
    return window;
}

} // namespace platform::X11
