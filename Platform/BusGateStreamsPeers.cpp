// GateStreams: the callers that connect to the gate's door, served beside those of the bus.
#include <utility>

#include "Platform/BusGateStreams.h"

namespace platform
{

void GateStreams::answerPeer()
{
    if (const auto peer = m_peers.find(m_upPeer); peer != m_peers.end()) {
        peer->second.out += m_up.pending;
    }
    m_up.pending.clear();
    m_upPeer.clear();
    m_up.phase = Stream::Phase::fixed;
}

void GateStreams::peerCame(const std::string &name, int pid)
{
    m_peers[name] = Peer{pid, {}};
}

void GateStreams::peerLeft(const std::string &name)
{
    m_peers.erase(name);
    // its calls still waiting are answered by the client as those of a caller that left
    heard(name, CallerLookup{true, std::nullopt});
}

bool GateStreams::admitPeerCall(const std::string &name, const BusFrame::Header &header, const BusFrame::Fields &fields)
{
    const auto peer = m_peers.find(name);
    if (peer == m_peers.end()) {
        return false;
    }
    const Verdict verdict = judge(name, header, fields);
    if (verdict.room) {
        enter(name, header, *verdict.room);
        return true;
    }
    if (header.expectsReply()) {
        peer->second.out += refusal(name, header, verdict, m_peerSerial);
        m_peerSerial = nextOwnSerial(m_peerSerial);
    }
    return false;
}

void GateStreams::takePeerCall(const std::string &name, std::uint32_t serial, std::optional<std::string> bytes)
{
    const auto call = m_calls.find({name, serial});
    if (call == m_calls.end()) {
        return;
    }
    const auto caller = m_callers.find(name);
    if (!bytes || caller == m_callers.end()) {
        // it broke off or broke the protocol: its room is free again
        taken(call->second.room) -= call->second.cost;
        m_calls.erase(call);
        if (caller != m_callers.end()) {
            --caller->second.waiting;
            settle(caller);
        }
        return;
    }
    caller->second.held.push_back(Held{std::move(*bytes), ++m_order, false, call->second.room == Room::shared});
    m_queued.insert(name);
    handOn();
}

std::string *GateStreams::toPeer(const std::string &name)
{
    const auto peer = m_peers.find(name);
    return peer != m_peers.end() ? &peer->second.out : nullptr;
}

bool GateStreams::hasCallsOf(const std::string &name) const
{
    const auto caller = m_callers.find(name);
    return caller != m_callers.end() && caller->second.waiting > 0;
}

} // namespace platform
