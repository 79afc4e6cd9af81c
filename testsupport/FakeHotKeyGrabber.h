// FakeHotKeyGrabber: a hot-key grabber for tests that records registrations and fakes presses.
#pragma once

#include <string>
#include <vector>

#include "Platform/HotKeyGrabber.h"

namespace testsupport
{

/// A grabber that records every registration and refuses the names it is told to, for tests; `press` stands in for
/// the user pressing a registered combination.
class FakeHotKeyGrabber final : public platform::HotKeyGrabber
{
public:
    /// Records the bindings and refuses those named in `refuse`.
    std::set<std::uint32_t> replace(const std::vector<platform::HotKeyBinding> &bindings) override;

    /// The bindings registered now (those of the latest replace that were not refused).
    std::vector<platform::HotKeyBinding> registered() const;
    /// Presses the registered binding called `name`; false when none is registered under it.
    bool press(const std::string &name) const;

    std::set<std::string> refuse; ///< names to refuse
    std::vector<std::vector<platform::HotKeyBinding>> passes; ///< every replace, in order
};

} // namespace testsupport
