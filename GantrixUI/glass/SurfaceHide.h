// SurfaceHide: a window hidden only once no frame of its surface is out.
#pragma once

class QWidget;

namespace gantrix::SurfaceHide
{

/// Hides the top-level `window` once no frame of its surface waits for the compositor; it draws nothing meanwhile.
/// It goes at the surface's update asked for after an earlier one (or after the surface, no longer exposed because a
/// frame went unanswered for long, is exposed again), which the toolkit gives only with no frame out. At once when it
/// has no native window; nothing when it is not shown or already waits.
void whenFramesDone(QWidget *window);

/// True from `whenFramesDone` until `window` is hidden or `cancel` keeps it.
bool waiting(const QWidget *window);

/// Keeps `window` up: a hide it waits for is dropped.
void cancel(QWidget *window);

} // namespace gantrix::SurfaceHide
