// Keeps panels out of the task bar and the pager on X11.
#pragma once

class QWindow;

namespace platform
{

/// Keeps panels out of the task bar and the pager.
namespace TaskbarHint
{

/// Marks `window` as one the task bar and the pager leave out (`_NET_WM_STATE_SKIP_TASKBAR` and `_SKIP_PAGER` on
/// X11, before it is mapped and after). Elsewhere nothing: Wayland task bars leave out what is not a top-level
/// application window already.
void skip(QWindow *window);

} // namespace TaskbarHint
} // namespace platform
