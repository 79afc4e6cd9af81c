// How a test program ends once its tests have run.
#pragma once

namespace testsupport
{

/// Ends the program with `result` without running static destructors. The Qt application of a test program is never
/// destroyed, so Qt's bus thread and GLib's worker threads still run at exit; tearing down the globals under them
/// can corrupt the heap after every test passed. The temporary homes still alive are removed first.
[[noreturn]] void endTestProgram(int result);

} // namespace testsupport
