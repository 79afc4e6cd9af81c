// How a test program begins and ends: a temporary folder of its own, and the servers it started stopped and that
// folder removed however it ends (its last test, a signal, a failed check's abort).
#pragma once

#include <sys/types.h>

namespace testsupport
{

/// Gives the program a temporary folder of its own (TMPDIR names it from here on, so the homes and folders the tests
/// make go there and reach the children they start) and makes a signal that ends the program (a timeout's SIGTERM,
/// an abort) first stop its servers and remove that folder. `folderPrefix` is the start of the folder's path, shared
/// by the test programs of one build; the name of the ctest run that started the program follows it, so everything
/// the program starts carries its run's name. Called once, before the first server starts.
void beginTestProgram(const char *folderPrefix);

/// Ends the program with `result` without running static destructors. The Qt application of a test program is never
/// destroyed, so Qt's bus thread and GLib's worker threads still run at exit; tearing down the globals under them
/// can corrupt the heap after every test passed. The servers still running are stopped and the temporary homes and
/// the program's folder removed first.
[[noreturn]] void endTestProgram(int result);

/// Stops the servers and removes the temporary folders, for a program about to replace itself by another (exec):
/// what it started would otherwise outlive it unnoticed.
void releaseBeforeExec();

/// Counts `pid`, a server this program started, among those stopped when it ends.
void keepServer(pid_t pid);
/// Takes the server `pid`, stopped and waited for, off that list.
void forgetServer(pid_t pid);
/// Ends every server still on the list and waits for each; safe in a signal handler.
void stopServers();

} // namespace testsupport
