// SurfaceHide: a window hidden only once no frame of its surface is out.
#pragma once

#include <functional>

class QWidget;

namespace gantrix::SurfaceHide
{

/// Hides the top-level `window` once no frame of its surface waits for the compositor; it draws nothing meanwhile.
/// It goes at the surface's update asked for after an earlier one (or after the surface, no longer exposed because a
/// frame went unanswered for long, is exposed again), which the toolkit gives only with no frame out. At once when it
/// has no native window, or while the application quits (Qt asks its windows to close until none shows); nothing
/// when it is not shown or already waits. `hide`, when given, hides it instead of `QWidget::hide`.
void whenFramesDone(QWidget *window, std::function<void()> hide = {});

/// True from `whenFramesDone` until `window` is hidden or `cancel` keeps it.
bool waiting(const QWidget *window);

/// True while `widget`, or a window it holds, waits in `whenFramesDone`: deleting it now would take a surface along.
bool waitingWithin(const QWidget *widget);

/// Deletes `widget` once the event loop is back and no window it holds waits in `whenFramesDone` (a dialog of it
/// closing as it goes): deleting it sooner would take that window's surface from under a frame.
void deleteWhenDone(QWidget *widget);

/// Keeps `window` up: a hide it waits for is dropped.
void cancel(QWidget *window);

/// True while the application asks its windows to close because it quits and the closes are to be accepted at once
/// (Qt cancels a quit that a window refuses). Under Wayland a quit first lets its shown windows close as at any other
/// time, hidden once their frames are done, and is asked again once none shows: only then is this true. Told from the
/// first call of this or `whenFramesDone` on.
bool quitting();

/// True once a quit ended the event loop with windows that still waited for their frames after a short bound: they
/// are left shown, as closing them would destroy their surfaces under the compositor's answers. Hiding or deleting
/// them now would do the same, so the program ends without tearing them down (`std::_Exit` once its own end work
/// is done).
bool leftDrawing();

} // namespace gantrix::SurfaceHide
