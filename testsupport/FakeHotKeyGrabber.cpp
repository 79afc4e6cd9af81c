// FakeHotKeyGrabber: records registrations, refuses chosen names and simulates presses.
#include "testsupport/FakeHotKeyGrabber.h"

namespace testsupport
{

std::set<std::uint32_t> FakeHotKeyGrabber::replace(const std::vector<platform::HotKeyBinding> &bindings)
{
    // Every pass is kept, refused bindings included, so tests can inspect exactly what was asked.
    passes.push_back(bindings);
    std::set<std::uint32_t> refused;
    for (const platform::HotKeyBinding &binding : bindings) {
        // Refusal goes by binding name, but the answer reports the refused bindings' ids.
        if (refuse.contains(binding.name)) {
            refused.insert(binding.id);
        }
    }
    return refused;
}

std::vector<platform::HotKeyBinding> FakeHotKeyGrabber::registered() const
{
    std::vector<platform::HotKeyBinding> held;
    // Before the first replace nothing is registered, and each replace supersedes the one before
    // it.
    if (!passes.empty()) {
        for (const platform::HotKeyBinding &binding : passes.back()) {
            if (!refuse.contains(binding.name)) {
                held.push_back(binding);
            }
        }
    }
    return held;
}

bool FakeHotKeyGrabber::press(const std::string &name) const
{
    // The first registered binding with that name is pressed, its id handed to deliver as a real
    // press would be.
    for (const platform::HotKeyBinding &binding : registered()) {
        if (binding.name == name) {
            deliver(binding.id);
            return true;
        }
    }
    return false;
}

} // namespace testsupport
