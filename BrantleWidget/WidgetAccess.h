// What a screen reader reads of the desktop widget: its window, its texts and its pause button.
#pragma once

#include <optional>

#include "BrantleWidget/WidgetFace.h"

namespace brantle::WidgetAccess
{

/// Makes Qt describe the widget's window as a frame and its painted face as a link named by the product, whose
/// press opens Settings as a click does, holding two texts (the state and its detail) and, when shown, the pause or
/// resume button, whose press does what its click does and which holds the keyboard focus. Once per process.
void install();
/// Tells assistive technology which of the face's texts changed from `before` (the state line, the detail line, the
/// button's label): a name event for each.
void changed(WidgetFace *face, const WidgetFace::Texts &before);
/// Tells assistive technology that the keyboard is on the face's button (on the face itself when it has none).
void focused(WidgetFace *face);
/// Whether the window system's activation (`activated`) or deactivation of a window is one the desktop made: an
/// activation of a window not told active while the keys are in it (`holdsKeys`; unknown off X11, where the toolkit
/// is believed), a deactivation of a window told active (`toldActive`) that no longer has them.
bool desktopMade(bool activated, std::optional<bool> holdsKeys, bool toldActive);

} // namespace brantle::WidgetAccess
