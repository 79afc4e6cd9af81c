// GateDoor: the bus gate's door, where processes of this user call the instance straight, not through the bus.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <poll.h>

#include "Platform/BusGatePeer.h"

namespace platform
{

class GateStreams;

/// The connections a gate takes at its door, served on the gate's thread beside the bus: each is read in turn, a
/// chunk at a time and only while what waits to be written to it is small, so one that floods fills only its own
/// socket; its calls are the gate's (`PeerStream`). Only a process of this very user is taken. At most `mostPeers`
/// are kept: a newcomer past them takes the place of the one quiet longest with nothing waiting, else it is closed
/// at once (its caller goes to the bus); at most `acceptsAtOnce` are taken between two reads, and none for a while
/// when the process has no descriptor left.
class GateDoor final
{
public:
    static constexpr std::size_t mostPeers = 256;
    static constexpr int acceptsAtOnce = 8;
    static constexpr std::chrono::milliseconds pauseWhenOut{100};

    /// The door on the listening socket `listener` (not blocking), which it takes over.
    explicit GateDoor(int listener);
    /// Closes the listener and every connection.
    ~GateDoor();
    GateDoor(const GateDoor &) = delete;
    GateDoor &operator=(const GateDoor &) = delete;

    /// Adds what the door waits for to `fds`; returns how long the wait may be at most (ms; -1: no bound).
    int prepare(std::vector<pollfd> &fds, GateStreams &streams) const;
    /// Takes in what the wait said of the entries `prepare` added from `first` on, reading into `buffer`.
    void serve(const std::vector<pollfd> &fds, std::size_t first, GateStreams &streams, std::vector<char> &buffer);
    /// Takes no more connections; those taken are served on.
    void shut();
    /// Takes connections on `listener` from now on, in place of the one it had.
    void reopen(int listener)
    {
        shut();
        m_listener = listener;
    }

private:
    struct Peer {
        int fd = -1;
        PeerStream stream;
        std::uint64_t heard = 0;
    };

    void accept(GateStreams &streams);
    void close(std::size_t peer, GateStreams &streams);

    int m_listener = -1;
    std::vector<Peer> m_peers;
    std::chrono::steady_clock::time_point m_paused{};
    std::string m_guid;
    std::uint64_t m_named = 0;
    std::uint64_t m_round = 0;
};

} // namespace platform
