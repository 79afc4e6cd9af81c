// Menus opened from the keyboard.
#pragma once

class QMenu;

namespace gantrix
{

/// Puts the keys on the first item of `menu`, shown now, with its focus event: every menu opened by keys does, as on
/// every Linux desktop.
void firstItemTakesKeys(QMenu *menu);

} // namespace gantrix
