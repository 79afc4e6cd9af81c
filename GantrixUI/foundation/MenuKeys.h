// Menus opened from the keyboard.
#pragma once

class QContextMenuEvent;
class QMenu;

namespace gantrix
{

/// Puts the keys on the first item of `menu`, shown now, with its focus event: every menu opened by keys does, as on
/// every Linux desktop.
void firstItemTakesKeys(QMenu *menu);
/// Shows `menu`, made for `event`, where the event asks, and accepts the event: the menu deletes itself once closed,
/// and opened from the keyboard, its first item takes the keys.
void popUpContextMenu(QMenu *menu, QContextMenuEvent *event);

} // namespace gantrix
