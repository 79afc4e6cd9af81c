// Makes sure an offscreen Qt widget application exists for the rest of a test process.
#pragma once

namespace testsupport
{

/// Makes sure a widget application object exists for the rest of the process (offscreen), for event loops, timers,
/// the main queue, clipboards, dialogs and icons.
void ensureApplication();

/// Makes every painter warning Qt writes from here on fail the running test (ensureApplication does this).
void failOnPainterWarnings();

} // namespace testsupport
