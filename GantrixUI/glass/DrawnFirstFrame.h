// DrawnFirstFrame: windows that show their drawn face the moment they map, never black.
#pragma once

class QWidget;

namespace gantrix::DrawnFirstFrame
{

/// Gives `window` (a top-level widget, laid out and about to be mapped) its own drawn picture as what the display
/// shows before the program's first frame arrives, so a window mapped while the program is busy (or whose first
/// frame the display dropped) shows its face rather than black. Only where the display shows a background (X11).
void prepare(QWidget *window);

/// True while `prepare` draws a window: the paint events it sends are not a frame on screen.
bool drawing();

/// Prepares every top-level window of the application each time it is shown, and again when its size changes
/// before it first appears. Call once, before the first window shows.
void install();

} // namespace gantrix::DrawnFirstFrame
