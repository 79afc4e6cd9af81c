// What a screen reader reads of the desktop widget: its window, its texts and its pause button.
#pragma once

namespace brantle::WidgetAccess
{

/// Makes Qt describe the widget's window as a frame and its painted face as two texts (the state and its detail)
/// and, when shown, the pause or resume button, whose press does what its click does. Once per process.
void install();

} // namespace brantle::WidgetAccess
