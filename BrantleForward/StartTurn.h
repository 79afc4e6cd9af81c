// StartTurn: one forwarder at a time starts the application for links.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace brantle::forward
{

/// The turn to start the application for links. A forwarder holds it from before it starts the application until
/// that process has taken its links (it owns the bus name by then), so forwarders that find no instance at the same
/// moment start one application between them and the others hand their links to it. The turn is a name in the
/// kernel's abstract socket space, this user's and the bus name's: no file or folder plays a part, so nothing left
/// at a path can take it away. It frees when its holder ends, however it ends; while it holds the turn the holder
/// tells every waiter, again and again, that it still uses it. A holder that says nothing within `patience` (stopped,
/// or a stranger's) is passed over: the waiters go on to the next turn, of which there are a few.
class StartTurn final
{
public:
    using Clock = std::chrono::steady_clock;

    /// How long a waiter listens for a holder that says nothing before it passes that holder over.
    static constexpr std::chrono::milliseconds patience{1000};

    /// What came of waiting for the turn.
    enum class Waited {
        /// this process holds the turn now, until it ends
        taken,
        /// the process that held it has ended its turn: its start is over
        freed,
        /// no turn could be had in time: the application's own claim on the bus name decides
        none
    };

    /// The turn to start the instance `busName`.
    explicit StartTurn(std::string_view busName);
    ~StartTurn();
    StartTurn(const StartTurn &) = delete;
    StartTurn &operator=(const StartTurn &) = delete;

    /// Takes the turn, or waits until `until` for the process that holds it to end its turn. A turn whose holder
    /// says nothing within `patience` is passed over for the next one, which this object goes on with from then on.
    /// At once when this process holds the turn.
    Waited await(Clock::time_point until);
    /// True while this process holds the turn.
    bool held() const { return m_held; }

private:
    enum class Taking {
        taken,
        held,
        failed
    };
    // Takes the turn `turn` when nobody holds it.
    Taking take(int turn);

    std::string m_busName;
    int m_turn = 0;
    bool m_held = false;
    int m_listener = -1;
    int m_stop = -1;
    std::thread m_answering;
};

} // namespace brantle::forward
