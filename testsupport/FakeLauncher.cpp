// FakeLauncher: records launch requests and finishes them when the test says.
#include "testsupport/FakeLauncher.h"

#include <utility>

namespace testsupport
{

using namespace platform;

void FakeLauncher::open(const DesktopApp &app,
    const std::vector<std::string> &uris,
    bool activate,
    const Activation &activation,
    Completion done)
{
    // Open and launch share the calls log and the pending queue, so finish answers both kinds in
    // the order they were asked.
    calls.push_back({Call::Kind::open, app.path, uris, activate});
    activations.push_back(activation);
    pending.push_back(std::move(done));
}

void FakeLauncher::launch(const DesktopApp &app,
    const std::vector<std::string> &arguments,
    bool activate,
    const Activation &activation,
    Completion done)
{
    calls.push_back({Call::Kind::launch, app.path, arguments, activate});
    activations.push_back(activation);
    pending.push_back(std::move(done));
}

void FakeLauncher::runScript(const std::string &path, const std::string &link, ScriptEnd ended)
{
    // A script's link is stored as its only argument, it never activates, and its end waits in the
    // separate scripts queue.
    calls.push_back({Call::Kind::script, path, {link}, false});
    scripts.push_back(std::move(ended));
}

namespace
{

// Takes the oldest waiting answer and tells it; false when none waits.
template<typename Callback, typename... Args>
bool tellOldest(std::vector<Callback> &waiting, Args &&...args)
{
    if (waiting.empty()) {
        return false;
    }
    // The callback is taken out before it runs, so one that queues a new request appends to the
    // vector without being told twice.
    Callback callback = std::move(waiting.front());
    waiting.erase(waiting.begin());
    // An empty callback is still consumed and counts as told.
    if (callback) {
        callback(std::forward<Args>(args)...);
    }
    return true;
}

} // namespace

bool FakeLauncher::finish(const std::optional<gantrix::Error> &error)
{
    // The default nullopt error is passed to platform::startOutcome like any other, which builds
    // the completion's outcome from it.
    return tellOldest(pending, platform::startOutcome(error));
}

bool FakeLauncher::endScript(bool ok)
{
    return tellOldest(scripts, ok);
}

} // namespace testsupport
