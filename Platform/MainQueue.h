// Work handed to the main thread's event loop from any thread.
#pragma once

#include <functional>

/// Work handed to the main thread.
namespace platform::MainQueue
{

/// Runs the work later on the main thread's event loop (from any thread); an exception it throws is caught and
/// logged. Without an application object the work runs at once on the main thread and is dropped elsewhere.
void post(std::function<void()> work);

} // namespace platform::MainQueue
