// StartTurn: one forwarder at a time starts the application for links.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <thread>

namespace brantle::forward
{

/// The turn to start the application for links. A forwarder holds it from before it starts the application until
/// that process has taken its links (it owns the bus name by then), so forwarders that find no instance at the same
/// moment start one application between them and the others hand their links to it. The turn is a lock and a socket
/// in a folder only this user can reach: the runtime folder when it is this user's alone (a folder, not a symbolic
/// link, owned by this user, closed to others), else a folder of this user's own under the temporary folder; when
/// neither passes, there is no turn and the application's claim on the bus name decides. It frees when its holder
/// ends, however it ends; while it holds the turn the holder greets every waiter with the turn's words and tells it,
/// again and again, that it still uses it. A holder that does not say those words within `patience` (stopped, or a
/// program that speaks anything else) is passed over: the waiters go on to the next turn, of which there are a few.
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

    /// The turn to start the instance `busName`, in the folders `environment` names (XDG_RUNTIME_DIR, TMPDIR).
    StartTurn(std::string_view busName, const std::map<std::string, std::string> &environment);
    ~StartTurn();
    StartTurn(const StartTurn &) = delete;
    StartTurn &operator=(const StartTurn &) = delete;

    /// Takes the turn, or waits until `until` for the process that holds it to end its turn. A turn whose holder
    /// says nothing within `patience` is passed over for the next one, which this object goes on with from then on.
    /// At once when this process holds the turn.
    Waited await(Clock::time_point until);
    /// True while this process holds the turn.
    bool held() const { return m_held; }

    /// The names of turn `turn`'s lock and socket files inside the turn's folder.
    static std::string lockName(std::string_view busName, int turn);
    static std::string socketName(std::string_view busName, int turn);

private:
    enum class Taking {
        taken,
        held,
        failed
    };
    // Takes the turn `turn` when nobody holds it.
    Taking take(int turn);

    std::string m_busName;
    // the checked folder, and its name as a socket address can hold it; -1 when there is none
    int m_folder = -1;
    std::string m_folderName;
    int m_turn = 0;
    bool m_held = false;
    int m_lock = -1;
    int m_listener = -1;
    int m_stop = -1;
    std::thread m_answering;
};

} // namespace brantle::forward
