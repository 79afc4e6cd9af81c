// Signals sent to the accessibility bus in the bridge's own form, where the bridge's own would be wrong.
#pragma once

#include <QString>

class QAccessibleInterface;

namespace gantrix::access
{

/// The bridge's path of `element` on the accessibility bus.
QString busPath(QAccessibleInterface *element);
/// Sends the change of the state `state` of `element` to `value`; false while the bridge is not on the bus.
bool sendStateChange(QAccessibleInterface *element, const QString &state, bool value);
/// Moves the focus to `element` as the bridge does, but says the focus-lost of the element that had it only where the
/// keys stay in its window and a screen reader can still meet it: the bridge says it even of a piece gone or hidden
/// since (a closed window's tile, a closed menu's item). False while the bridge is not on the bus.
bool sendFocus(QAccessibleInterface *element);

} // namespace gantrix::access
