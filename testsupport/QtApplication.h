// Makes sure an offscreen Qt widget application exists for the rest of a test process.
#pragma once

namespace testsupport
{

/// Makes sure a widget application object exists for the rest of the process (offscreen), for event loops, timers,
/// the main queue, clipboards, dialogs and icons.
void ensureApplication();

} // namespace testsupport
