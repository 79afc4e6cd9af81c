// StripSurface: small pictures shown at a place of a window straight through the window system.
#pragma once

#include <memory>

class QImage;
class QPoint;
class QWindow;

namespace platform
{

/// Shows pictures at a place of a shown top-level window without the toolkit painting the window: the display server
/// gets the picture's few pixels and nothing else. Lives no longer than the window's native surface: drop it before
/// the window hides.
class StripSurface
{
public:
    /// A surface over `window`, or none where its window system offers none (the offscreen platform, a compositor
    /// without sub-surfaces, a window not created or of a pixel layout it cannot write).
    static std::unique_ptr<StripSurface> over(QWindow *window);

    virtual ~StripSurface() = default;

    /// True when a picture takes the place of the window's pixels under it (give it what lies under it, drawn in);
    /// false when it is laid over them, and the window goes on painting what lies under it.
    virtual bool replaces() const = 0;
    /// Shows `picture` (premultiplied ARGB at the window's pixel scale) with its top left corner at `position`, in
    /// logical pixels from the window's top left. False when it could not, and then nothing of it is shown: the
    /// caller paints it itself from then on. Laid over the window, the first picture is shown with the window's next
    /// frame, together with what the window paints.
    virtual bool show(const QImage &picture, QPoint position) = 0;

protected:
    StripSurface() = default;
    StripSurface(const StripSurface &) = delete;
    StripSurface &operator=(const StripSurface &) = delete;
};

/// The X11 form: `picture` written into the window with one request, no reply waited for; none off X11.
std::unique_ptr<StripSurface> x11StripSurface(QWindow *window);
/// The Wayland form: a sub-surface of the window's surface with buffers of its own; none off Wayland.
std::unique_ptr<StripSurface> waylandStripSurface(QWindow *window);

} // namespace platform
