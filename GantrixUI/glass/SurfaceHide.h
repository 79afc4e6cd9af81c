// SurfaceHide: a window hidden only once no frame of its surface is out.
#pragma once

class QWidget;

namespace gantrix::SurfaceHide
{

/// Hides the top-level `window` once no frame of its surface waits for the compositor: at its surface's next update,
/// which the toolkit gives only once the compositor has answered the last frame, or when the surface, no longer
/// exposed because a frame went unanswered for long, is exposed again (its answer came). At once when it has no
/// surface; nothing when it is not shown or already waits.
void whenFramesDone(QWidget *window);

/// True from `whenFramesDone` until `window` is hidden or `cancel` keeps it.
bool waiting(const QWidget *window);

/// Keeps `window` up: a hide it waits for is dropped.
void cancel(QWidget *window);

} // namespace gantrix::SurfaceHide
