// waitUntil: runs the event loop until a condition holds or a deadline passes.
#pragma once

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QTimer>

#include "testsupport/TimeLimit.h"

namespace testsupport
{

/// Runs the event loop until `done` answers true or the deadline passes; returns `done()`. Never a fixed sleep. A test
/// that runs out of its time under ctest meanwhile is told it was waiting at `where`.
inline bool waitUntil(const std::function<bool()> &done,
    std::chrono::milliseconds deadline = std::chrono::seconds(10),
    const WaitPlace &where = WaitPlace::here())
{
    const WaitingAt waiting(where);
    const auto end = std::chrono::steady_clock::now() + deadline;
    // events are processed directly: a nested loop would return at once after the application was told to quit;
    // the timer wakes the wait so that the deadline and conditions outside the loop are seen
    QTimer wake;
    wake.setInterval(5);
    wake.start();
    while (!done() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

} // namespace testsupport
