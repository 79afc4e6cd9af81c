// FirstFrame: what the X server shows in a window before the program has drawn there.
#pragma once

class QImage;
class QWindow;

namespace platform
{

/// What the X server shows where it exposes a window before the program's own drawing arrives.
namespace FirstFrame
{

/// True where a window's background shows before its first frame: an X11 session.
bool wanted();

/// Makes `picture` (the window drawn at its device pixels) the background of `window`'s X11 window, created but
/// not yet mapped: the server shows it the moment the window maps, and again wherever the window is uncovered,
/// however long the program takes to draw, so no black or stale screen shows first. Elsewhere nothing: a Wayland
/// compositor shows a surface only once it has a frame.
void show(QWindow *window, const QImage &picture);

/// Takes the picture away again (the window's size changed, so it would no longer fit); nothing off X11.
void clear(QWindow *window);

} // namespace FirstFrame
} // namespace platform
