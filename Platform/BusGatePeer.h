// PeerStream: what the bus gate makes of the bytes a peer of its door writes, without any I/O of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/BusGateFrames.h"

namespace platform
{

class GateStreams;

/// One connection of a process of this user's straight to the gate (its door), speaking D-Bus peer to peer: the
/// login (EXTERNAL, as this user; no file descriptors), then calls. Each call is judged by its fixed header and header
/// fields as a call from the bus is (`GateStreams::admitPeerCall`): one let in is read whole, checked as a whole
/// message, given the peer's name as its sender and handed to the gate; any other is read past as its bytes come,
/// never held whole. Whatever is not a call is read past too. The peer says nothing the bus would add: no Hello.
class PeerStream final
{
public:
    /// The most bytes of header fields a peer's message may have; more break the protocol.
    static constexpr std::uint32_t mostFields = 64 * 1024;

    /// The stream of the peer `name` (known to `GateStreams::peerCame`) of a process run by `uid`, which the gate's
    /// login answer calls `guid`; what it answers goes to `GateStreams::toPeer`.
    PeerStream(std::string name, unsigned uid, std::string guid);

    /// Takes bytes the peer wrote; false when they break the protocol (the connection ends, `end` first).
    [[nodiscard]] bool take(std::string_view bytes, GateStreams &streams);
    /// Gives back the room of a call let in whose bytes had not all come; for a connection that ends.
    void end(GateStreams &streams);
    /// True when no message of the peer is half read: nothing it sent waits for its rest.
    bool between() const { return m_phase == Phase::fixed && m_pending.empty(); }
    /// The peer's name, as its calls' sender.
    const std::string &name() const { return m_name; }

private:
    enum class Phase {
        lines,
        fixed,
        fields,
        hold,
        drop
    };

    /// Answers one line of the login; false when it breaks the protocol.
    bool takeLine(std::string_view line, std::string &answer);
    /// Goes on with the message once its fixed header (`fixed`), its header fields (`fields`) or all of it came.
    bool advance(GateStreams &streams);
    /// Checks the whole call let in and hands it to the gate with the peer's name; false when it is no sound call.
    bool handOn(GateStreams &streams);

    std::string m_name;
    unsigned m_uid = 0;
    std::string m_guid;
    Phase m_phase = Phase::lines;
    bool m_first = true;
    bool m_loggedIn = false;
    bool m_waitingData = false;
    int m_lines = 0;
    std::string m_pending;
    BusFrame::Header m_header;
    std::uint64_t m_left = 0;
};

} // namespace platform
