// GateStreams: which calls the gate lets in, the room each takes until the client answers it, and the turns in which
// the calls let in are handed to the client.
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "BrantleCore/WordsActions.h"
#include "Platform/BusGateStreams.h"
#include "Platform/InstanceClient.h"

namespace platform
{

namespace
{

// the longest error answer of the bus library's own that keeps its text: a longer one repeats a long path or name
// of the call it answers, which a caller that does not read would have the bus hold for it
constexpr std::uint64_t mostLibraryError = 1024;
constexpr std::string_view libraryErrors = "org.freedesktop.DBus.Error.";
constexpr std::string_view limitsExceeded = "org.freedesktop.DBus.Error.LimitsExceeded";

} // namespace

GateLimits::Kind GateLimits::kindOf(const std::optional<std::string> &interface,
    const std::optional<std::string> &member) const
{
    // the bus delivers a call without an interface as well, and the client runs the member it names
    const auto runs = [&](const std::string &named, const std::string &method) {
        return !method.empty() && member == method && (!interface || *interface == named);
    };
    if (runs(sharedInterface, sharedMember)) {
        return Kind::shared;
    }
    return runs(wideInterface, wideMember) ? Kind::wide : Kind::ordinary;
}

GateStreams::Verdict
GateStreams::judge(const std::string &caller, const BusFrame::Header &header, const BusFrame::Fields &fields) const
{
    const std::uint64_t cost = header.size() + perCall;
    const GateLimits::Kind kind = m_limits.kindOf(fields.interface, fields.member);
    const bool wide = kind == GateLimits::Kind::wide;
    const bool shared = kind == GateLimits::Kind::shared;
    Verdict verdict;
    verdict.shared = shared;
    verdict.limit = wide ? m_limits.message
        : shared         ? std::min({m_limits.call, m_limits.message, m_limits.small})
                         : std::min(m_limits.call, m_limits.message);
    verdict.fits = header.size() <= verdict.limit;
    if (verdict.fits && !m_calls.contains({caller, header.serial})) {
        verdict.room = roomFor(caller, cost, wide, header.size() <= m_limits.small, shared);
    }
    return verdict;
}

void GateStreams::enter(const std::string &caller, const BusFrame::Header &header, Room room)
{
    const std::uint64_t cost = header.size() + perCall;
    m_calls.emplace(std::pair{caller, header.serial}, Call{cost, header.expectsReply(), room});
    taken(room) += cost;
    Caller &record = m_callers[caller];
    ++record.waiting;
    if (const auto peer = m_peers.find(caller); peer != m_peers.end()) {
        // the kernel said who it is when it connected: nobody is asked
        record.asked = true;
        record.asking = false;
        record.known = CallerLookup{false, peer->second.pid};
    } else if (m_limits.askCallers && !record.asked) {
        ask(caller, record);
    }
}

std::string GateStreams::refusal(const std::string &caller,
    const BusFrame::Header &header,
    const Verdict &verdict,
    std::uint32_t serial) const
{
    if (verdict.fits) {
        return BusFrame::errorAnswer(platform::InstanceClient::busyError,
            header.serial,
            caller,
            serial,
            brantle::Words::busBusy());
    }
    return BusFrame::errorAnswer(limitsExceeded,
        header.serial,
        caller,
        serial,
        brantle::Words::busTooMuch(std::to_string(verdict.limit)));
}

void GateStreams::lookAtCall()
{
    const BusFrame::Header &header = m_down.header;
    const BusFrame::Fields fields =
        BusFrame::fieldsOf(header, std::string_view(m_down.pending).substr(BusFrame::fixedSize));
    const Verdict verdict = fields.sender ? judge(*fields.sender, header, fields) : Verdict{};
    // a peer of the door is never on the bus: a name of its own there is somebody else's
    if (verdict.room && !m_peers.contains(*fields.sender)) {
        if (!header.expectsReply()) {
            // the client answers, so the gate sees the call handled; the answer goes no further
            m_down.pending[2] = static_cast<char>(header.flags & ~BusFrame::noReplyExpected);
        }
        enter(*fields.sender, header, *verdict.room);
        m_holder = *fields.sender;
        m_holding = Held{std::move(m_down.pending), 0, fields.destination == fields.sender, verdict.shared};
        // one block of the call's size: grown piece by piece, a large call would leave the heap scattered
        m_holding.bytes.reserve(header.size());
        m_down.pending.clear();
        m_down.phase = Stream::Phase::hold;
        if (m_down.left == 0) {
            holdCall();
        }
        return;
    }
    // only a caller waiting is told
    if (header.expectsReply() && fields.sender) {
        answer(refusal(*fields.sender, header, verdict, m_serial));
    }
    dropRest(m_down);
}

void GateStreams::lookAtScannedCall()
{
    const BusFrame::Fields &fields = m_scanner->fields();
    if (m_down.header.expectsReply() && fields.sender) {
        answer(BusFrame::errorAnswer(limitsExceeded,
            m_down.header.serial,
            *fields.sender,
            m_serial,
            brantle::Words::busTooManyFields(std::to_string(mostFields))));
    }
    m_scanner.reset();
    dropRest(m_down);
}

void GateStreams::holdCall()
{
    m_holding.order = ++m_order;
    m_callers[m_holder].held.push_back(std::move(m_holding));
    m_queued.insert(m_holder);
    m_holding = Held{};
    m_down.phase = Stream::Phase::fixed;
    // at once when the client has room, before any message that came after it
    handOn();
}

void GateStreams::handOn()
{
    // nothing goes between the bytes of a message passing to the client
    while (m_down.phase != Stream::Phase::pass) {
        std::map<std::string, Caller>::iterator next = m_callers.end();
        std::uint64_t earliest = std::numeric_limits<std::uint64_t>::max();
        for (const std::string &name : m_queued) {
            earliest = std::min(earliest, m_callers.at(name).held.front().order);
        }
        for (const std::string &name : m_queued) {
            const auto each = m_callers.find(name);
            const Caller &caller = each->second;
            // a caller whose process ID the gate waits for keeps its calls until the bus has said it
            if (caller.asking || (caller.held.front().toItself && caller.held.front().order != earliest)
                || (!caller.held.front().shared && m_handed >= handing)) {
                continue;
            }
            if (next == m_callers.end() || caller.handed < next->second.handed
                || (caller.handed == next->second.handed
                    && caller.held.front().order < next->second.held.front().order)) {
                next = each;
            }
        }
        if (next == m_callers.end()) {
            return;
        }
        Caller &caller = next->second;
        // moved when nothing else waits to be written, so a large call is not held twice
        std::string &bytes = caller.held.front().bytes;
        if (m_down.out.empty()) {
            m_down.out.swap(bytes);
        } else {
            m_down.out += bytes;
        }
        // a shared call waits for a job all of them wait for, and takes no turn from the others
        m_handed += caller.held.front().shared ? 0 : 1;
        caller.held.pop_front();
        ++caller.handed;
        if (caller.held.empty()) {
            m_queued.erase(next->first);
        }
    }
}

std::optional<GateStreams::Room>
GateStreams::roomFor(const std::string &caller, std::uint64_t cost, bool wide, bool small, bool shared) const
{
    const auto held = m_callers.find(caller);
    if (held != m_callers.end() && held->second.waiting >= m_limits.perCaller) {
        return std::nullopt;
    }
    if (shared) {
        // never any other room: however many wait for the shared job, the room of other calls stays theirs
        return m_sharedWaiting + cost <= m_limits.sharedWaiting ? std::optional(Room::shared) : std::nullopt;
    }
    if (m_waiting + cost <= (wide ? m_limits.waiting : m_limits.callWaiting)) {
        return Room::main;
    }
    if (small && m_smallWaiting + cost <= m_limits.smallWaiting) {
        return Room::small;
    }
    return std::nullopt;
}

std::uint64_t &GateStreams::taken(Room room)
{
    switch (room) {
    case Room::small:
        return m_smallWaiting;
    case Room::shared:
        return m_sharedWaiting;
    case Room::main:
        break;
    }
    return m_waiting;
}

void GateStreams::lookAtAnswer()
{
    const BusFrame::Header &header = m_up.header;
    const BusFrame::Fields fields =
        BusFrame::fieldsOf(header, std::string_view(m_up.pending).substr(BusFrame::fixedSize));
    bool wanted = true;
    if (fields.destination && fields.replySerial) {
        const auto call = m_calls.find({*fields.destination, *fields.replySerial});
        if (call != m_calls.end()) {
            taken(call->second.room) -= call->second.cost;
            wanted = call->second.answerWanted;
            // the client answers only calls handed to it
            if (call->second.room != Room::shared) {
                m_handed -= m_handed > 0 ? 1 : 0;
            }
            const auto caller = m_callers.find(*fields.destination);
            if (caller != m_callers.end() && --caller->second.waiting == 0) {
                caller->second.idleSince = ++m_idleStamp;
                m_idle.emplace_back(caller->first, m_idleStamp);
                settle(caller);
            }
            m_calls.erase(call);
        }
    }
    const auto peer = fields.destination ? m_peers.find(*fields.destination) : m_peers.end();
    if (peer == m_peers.end() && fields.destination && fields.destination->starts_with(peerPrefix)) {
        // a peer that has gone hears nothing, and the bus never hears of it
        wanted = false;
    }
    if (wanted && header.type == BusFrame::error && header.size() > mostLibraryError && fields.errorName
        && fields.errorName->starts_with(libraryErrors) && fields.destination && fields.replySerial) {
        // the same error under the client's own serial, without the text that repeats the call
        (peer != m_peers.end() ? peer->second.out : m_up.out) +=
            BusFrame::errorAnswer(*fields.errorName, *fields.replySerial, *fields.destination, header.serial, {});
        wanted = false;
    }
    if (wanted && peer != m_peers.end()) {
        // the answer to a peer of the door goes to its own connection, whole, never to the bus
        m_upPeer = peer->first;
        m_up.phase = Stream::Phase::whole;
        if (m_up.left == 0) {
            answerPeer();
        }
        return;
    }
    if (wanted) {
        sendHeaderOn(m_up);
        return;
    }
    dropRest(m_up);
}

} // namespace platform
