// Programs a test starts through QProcess end with the test program, even one that is killed.
#pragma once

#include <signal.h>
#include <sys/prctl.h>

#include <QProcess>

namespace testsupport
{

/// Makes what `process` starts from now on end when the test program does, however it ends: a killed program
/// destroys no QProcess, and an orphan would run on. Start it from the main thread, which lasts as long as the
/// program (the signal comes when the thread that started it ends).
inline void endWithTestProgram(QProcess &process)
{
    process.setChildProcessModifier([] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
}

} // namespace testsupport
