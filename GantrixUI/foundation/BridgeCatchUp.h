// The bridge's catch-up: it finds the accessibility bus after the program starts, and what was shown before then
// was told to nobody.
#pragma once

namespace gantrix::access
{

/// Watches for the bridge coming up, and tells it then what it missed (once per process).
void watchBridge();
/// True from the moment the bridge comes up until what it missed is told: a focus heard meanwhile waits for that.
bool catchingUp();

} // namespace gantrix::access
