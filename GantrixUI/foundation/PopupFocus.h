// The keys given back when a pop-up closes, told aloud.
#pragma once

namespace gantrix::access
{

/// Watches every pop-up of the application (once per process): when the last one closes and the keys go back to the
/// widget that had them before (the control that opened a menu), that widget's focus is told, as a screen reader
/// would otherwise stay on the item that vanished. Nothing when the pop-up's choice moved the keys elsewhere.
void tellFocusAfterPopups();

} // namespace gantrix::access
