// StartTurn: one forwarder at a time starts the application for links.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace brantle::forward
{

/// The turn to start the application for links, a lock on a file in this user's private runtime folder. A forwarder
/// holds it from before it starts the application until that process has taken its links (it owns the bus name by
/// then), so forwarders that find no instance at the same moment start one application between them and the others
/// hand their links to it. The turn frees when its holder ends, however it ends.
class StartTurn final
{
public:
    using Clock = std::chrono::steady_clock;

    /// The turn of the instance `busName` in the runtime folder `runtimeDir` (XDG_RUNTIME_DIR); without a folder that
    /// is private to this user there is no turn: `take` always succeeds and nothing is waited for.
    StartTurn(const std::string &runtimeDir, std::string_view busName);
    ~StartTurn();
    StartTurn(const StartTurn &) = delete;
    StartTurn &operator=(const StartTurn &) = delete;

    /// Takes the turn when no other process holds it; true once this process holds it, until it ends.
    bool take();
    /// True while this process holds the turn.
    bool held() const { return m_held; }
    /// Waits, without taking it, until no other process holds the turn, or until `until`; false when the time ran out.
    /// At once when this process holds it.
    bool awaitFree(Clock::time_point until) const;

private:
    int m_fd = -1;
    bool m_held = false;
};

} // namespace brantle::forward
