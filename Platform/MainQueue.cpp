// Work handed to the main thread's event loop from any thread.
#include "Platform/MainQueue.h"

#include <exception>

#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "Platform/PlatformError.h"

namespace platform::MainQueue
{

namespace
{

void runGuarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        platformLog().error("queued work failed: {}", e.what());
    } catch (...) {
        platformLog().error("queued work failed");
    }
}

} // namespace

void post(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        // work told from another thread after the application is gone is dropped: its owners are gone too
        if (gettid() == getpid()) {
            runGuarded(work);
        }
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [work = std::move(work)] {
            runGuarded(work);
        },
        Qt::QueuedConnection);
}

} // namespace platform::MainQueue
