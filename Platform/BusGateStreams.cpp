// GateStreams: what the bus gate makes of the bytes each side writes, without any I/O of its own.
#include "Platform/BusGateStreams.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "BrantleCore/WordsActions.h"
#include "Platform/InstanceClient.h"

namespace platform
{

namespace
{

// what the gate holds at most besides the bytes on their way: an authentication line, the header fields of a call or
// an answer it looks at, the answers waiting for their turn (a flood past that is left to its callers' own time-outs)
constexpr std::size_t longestLine = 16 * 1024;
constexpr std::uint32_t mostFields = 64 * 1024;
constexpr std::size_t mostAnswers = 64 * 1024;
// the longest error answer of the bus library's own that keeps its text: a longer one repeats a long path or name
// of the call it answers, which a caller that does not read would have the bus hold for it
constexpr std::uint64_t mostLibraryError = 1024;
constexpr std::string_view libraryErrors = "org.freedesktop.DBus.Error.";
constexpr std::string_view limitsExceeded = "org.freedesktop.DBus.Error.LimitsExceeded";
constexpr std::string_view busName = "org.freedesktop.DBus";
constexpr std::string_view noOwner = "org.freedesktop.DBus.Error.NameHasNoOwner";
// the largest message of the bus that is no call the gate keeps whole to look at: a name's change of owner or the
// answer to the gate's own call are a few hundred bytes
constexpr std::uint64_t mostNotice = 4096;
// the names that lose their owner: unique names among them are callers that left
constexpr std::string_view ownerLost = "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                       "member='NameOwnerChanged',arg2=''";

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

GateStreams::GateStreams(GateLimits limits, bool askApart)
    : m_limits(std::move(limits))
    , m_askApart(askApart)
{
}

bool GateStreams::fromClient(std::string_view bytes)
{
    while (!bytes.empty()) {
        putAnswers();
        switch (m_up.phase) {
        case Stream::Phase::lines: {
            std::string line;
            if (!takeLine(m_up, bytes, line)) {
                return false;
            }
            if (line == "NEGOTIATE_UNIX_FD\r\n") {
                // no descriptor can pass the relay, and the instance takes none: the client goes on without
                m_down.out += "ERROR\r\n";
            } else if (!line.empty()) {
                m_up.out += line;
                if (line == "BEGIN\r\n") {
                    // the bus says nothing more until messages come: half a line of it would break them
                    if (!m_down.pending.empty()) {
                        return false;
                    }
                    m_up.phase = Stream::Phase::fixed;
                    m_down.phase = Stream::Phase::fixed;
                }
            }
            break;
        }
        case Stream::Phase::fixed:
            if (!takeFixed(m_up, bytes)) {
                return false;
            }
            if (m_up.pending.size() < BusFrame::fixedSize) {
                break;
            }
            // its first message is its Hello: the gate's own calls may follow it
            m_clientSpoke = true;
            // an answer may be to a call that waits; anything else passes at once
            if ((m_up.header.type == BusFrame::methodReturn || m_up.header.type == BusFrame::error) && !m_calls.empty()
                && m_up.header.fieldsLength > 0 && m_up.header.fieldsLength <= mostFields) {
                m_up.phase = Stream::Phase::fields;
            } else {
                sendHeaderOn(m_up);
            }
            break;
        case Stream::Phase::pass:
            pass(m_up, bytes, true);
            break;
        case Stream::Phase::fields:
            if (takeFields(m_up, bytes)) {
                lookAtAnswer();
            }
            break;
        case Stream::Phase::whole: {
            const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(m_up.left, bytes.size()));
            m_up.pending.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
            m_up.left -= taken;
            if (m_up.left == 0) {
                answerPeer();
            }
            break;
        }
        case Stream::Phase::scan:
        case Stream::Phase::hold:
        case Stream::Phase::drop:
            pass(m_up, bytes, false);
            break;
        }
    }
    handOn();
    putAnswers();
    return true;
}

bool GateStreams::fromBus(std::string_view bytes)
{
    while (!bytes.empty()) {
        switch (m_down.phase) {
        case Stream::Phase::lines: {
            std::string line;
            if (!takeLine(m_down, bytes, line)) {
                return false;
            }
            m_down.out += line;
            break;
        }
        case Stream::Phase::fixed:
            if (!takeFixed(m_down, bytes)) {
                return false;
            }
            if (m_down.pending.size() == BusFrame::fixedSize) {
                lookAtBusMessage();
            }
            break;
        case Stream::Phase::pass:
            pass(m_down, bytes, true);
            break;
        case Stream::Phase::fields:
            if (takeFields(m_down, bytes)) {
                lookAtCall();
            }
            break;
        case Stream::Phase::scan: {
            const std::size_t before = bytes.size();
            const bool scanned = m_scanner->take(bytes);
            m_down.left -= before - bytes.size();
            if (scanned) {
                lookAtScannedCall();
            }
            break;
        }
        case Stream::Phase::hold: {
            const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(m_down.left, bytes.size()));
            m_holding.bytes.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
            m_down.left -= taken;
            if (m_down.left == 0) {
                holdCall();
            }
            break;
        }
        case Stream::Phase::drop:
            pass(m_down, bytes, false);
            break;
        case Stream::Phase::whole: {
            const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(m_down.left, bytes.size()));
            m_down.pending.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
            m_down.left -= taken;
            if (m_down.left == 0) {
                lookAtNotice();
            }
            break;
        }
        }
    }
    handOn();
    putAnswers();
    return true;
}

bool GateStreams::takeLine(Stream &stream, std::string_view &bytes, std::string &line)
{
    const std::size_t end = bytes.find('\n');
    const std::size_t taken = end == std::string_view::npos ? bytes.size() : end + 1;
    stream.pending.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (stream.pending.size() > longestLine) {
        return false;
    }
    if (end != std::string_view::npos) {
        line.swap(stream.pending);
    }
    return true;
}

bool GateStreams::takeFixed(Stream &stream, std::string_view &bytes)
{
    const std::size_t taken = std::min(BusFrame::fixedSize - stream.pending.size(), bytes.size());
    stream.pending.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (stream.pending.size() < BusFrame::fixedSize) {
        return true;
    }
    const std::optional<BusFrame::Header> header = BusFrame::parse(stream.pending);
    if (!header) {
        return false;
    }
    stream.header = *header;
    stream.left = header->size() - BusFrame::fixedSize;
    return true;
}

void GateStreams::sendHeaderOn(Stream &stream)
{
    stream.out += stream.pending;
    stream.pending.clear();
    stream.phase = stream.left > 0 ? Stream::Phase::pass : Stream::Phase::fixed;
}

void GateStreams::dropRest(Stream &stream)
{
    stream.pending.clear();
    stream.phase = stream.left > 0 ? Stream::Phase::drop : Stream::Phase::fixed;
}

void GateStreams::pass(Stream &stream, std::string_view &bytes, bool keep)
{
    const auto passed = static_cast<std::size_t>(std::min<std::uint64_t>(stream.left, bytes.size()));
    if (keep) {
        stream.out.append(bytes.substr(0, passed));
    }
    bytes.remove_prefix(passed);
    stream.left -= passed;
    if (stream.left == 0) {
        stream.phase = Stream::Phase::fixed;
    }
}

bool GateStreams::takeFields(Stream &stream, std::string_view &bytes)
{
    const std::size_t whole = BusFrame::fixedSize + stream.header.fieldsLength;
    const std::size_t taken = std::min(whole - stream.pending.size(), bytes.size());
    stream.pending.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    stream.left -= taken;
    return stream.pending.size() == whole;
}

void GateStreams::lookAtBusMessage()
{
    const BusFrame::Header &header = m_down.header;
    // a call is looked at by its fields, which say who waits for its answer; no caller needs more fields than that,
    // and one with more is answered once they went by
    if (header.type == BusFrame::methodCall && header.fieldsLength <= mostFields) {
        m_down.phase = Stream::Phase::fields;
        if (header.fieldsLength == 0) {
            // no fields to wait for: no caller, so it is dropped
            lookAtCall();
        }
        return;
    }
    if (header.type == BusFrame::methodCall) {
        m_down.pending.clear();
        m_down.phase = Stream::Phase::scan;
        m_scanner.emplace(header);
        return;
    }
    // a name's change of owner, or an answer to the gate's own call, is looked at whole
    if ((header.type == BusFrame::signal || (!m_asked.empty() && header.type != BusFrame::methodCall))
        && header.size() <= mostNotice) {
        m_down.phase = Stream::Phase::whole;
        if (m_down.left == 0) {
            lookAtNotice();
        }
        return;
    }
    if (header.type != BusFrame::methodCall && header.size() <= m_limits.message) {
        sendHeaderOn(m_down);
        return;
    }
    // not taken in: its bytes go as they come
    dropRest(m_down);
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

void GateStreams::answer(const std::string &reply)
{
    // counted with what still waits for the bus to take it: while the bus is slow to take the gate's bytes, the
    // client's own answers go first
    if (m_answers.size() + m_up.out.size() + reply.size() > mostAnswers) {
        return;
    }
    m_answers += reply;
    // counting down, the gate's serials never meet those of the client, which count up from 1
    m_serial = m_serial > 1 ? m_serial - 1 : 0xFFFFFFFF;
}

void GateStreams::putAnswers()
{
    const bool between = m_up.phase == Stream::Phase::fixed && m_up.pending.empty();
    if (m_limits.askCallers && !m_listening && m_clientSpoke && between) {
        // the bus takes nothing before the client's Hello, which has gone by now
        m_listening = true;
        m_asked.emplace(m_serial, std::string());
        m_answers += BusFrame::busCall("AddMatch", ownerLost, m_serial);
        m_serial = m_serial > 1 ? m_serial - 1 : 0xFFFFFFFF;
    }
    if (!m_answers.empty() && between) {
        m_up.out += m_answers;
        m_answers.clear();
    }
}

void GateStreams::ask(const std::string &caller, Caller &record)
{
    record.asked = true;
    record.asking = true;
    if (m_askApart) {
        // on the bus stream its answer would come after everything the bus has queued for the client before it
        m_questions.push_back(caller);
        return;
    }
    m_asked.emplace(m_serial, caller);
    // between two messages of the client, as the gate's answers go
    m_answers += BusFrame::busCall("GetConnectionUnixProcessID", caller, m_serial);
    m_serial = m_serial > 1 ? m_serial - 1 : 0xFFFFFFFF;
}

void GateStreams::lookAtNotice()
{
    const BusFrame::Header &header = m_down.header;
    const std::string_view whole = m_down.pending;
    const BusFrame::Fields fields = BusFrame::fieldsOf(header, whole.substr(BusFrame::fixedSize, header.fieldsLength));
    const std::string_view body = whole.substr(static_cast<std::size_t>(header.size() - header.bodyLength));
    const bool fromBus = fields.sender == busName;
    bool swallowed = false;
    if (fromBus && header.type == BusFrame::signal && fields.interface == busName
        && fields.member == "NameOwnerChanged") {
        const std::vector<std::string> names = BusFrame::stringsOf(header, body);
        // a unique name is never owned again once its connection closed
        if (names.size() == 3 && names[0].starts_with(':') && names[2].empty()) {
            heard(names[0], CallerLookup{true, std::nullopt});
        }
    } else if (fromBus && fields.replySerial
        && (header.type == BusFrame::methodReturn || header.type == BusFrame::error)) {
        const auto asked = m_asked.find(*fields.replySerial);
        if (asked != m_asked.end()) {
            const std::string caller = std::move(asked->second);
            m_asked.erase(asked);
            swallowed = true;
            if (!caller.empty()) {
                std::optional<int> pid;
                if (header.type == BusFrame::methodReturn) {
                    const std::uint32_t number = BusFrame::numberOf(header, body).value_or(0);
                    if (number > 0 && number <= static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
                        pid = static_cast<int>(number);
                    }
                }
                heard(caller, CallerLookup{header.type == BusFrame::error && fields.errorName == noOwner, pid});
            }
        }
    }
    if (!swallowed) {
        m_down.out += m_down.pending;
    }
    m_down.pending.clear();
    m_down.phase = Stream::Phase::fixed;
}

void GateStreams::told(const std::string &caller, const CallerLookup &said)
{
    heard(caller, said);
    handOn();
    putAnswers();
}

void GateStreams::heard(const std::string &caller, const CallerLookup &said)
{
    const auto record = m_callers.find(caller);
    if (record == m_callers.end()) {
        return;
    }
    Caller &known = record->second;
    known.known.left = known.known.left || said.left;
    // the first word on it ends the wait: either its process ID, or that it left (its calls are then only answered)
    if (known.asking) {
        known.known.pid = said.pid;
        known.asking = false;
    }
    settle(record);
}

void GateStreams::settle(std::map<std::string, Caller>::iterator caller)
{
    if (caller->second.waiting == 0 && caller->second.known.left) {
        m_callers.erase(caller);
    }
    // the earliest idle that are still idle since then go first; the notes of callers that had calls since go too
    while (m_callers.size() > mostKnown && !m_idle.empty()) {
        const auto [name, stamp] = std::move(m_idle.front());
        m_idle.pop_front();
        const auto idle = m_callers.find(name);
        if (idle != m_callers.end() && idle->second.waiting == 0 && idle->second.idleSince == stamp) {
            m_callers.erase(idle);
        }
    }
    if (m_idle.size() > 2 * mostKnown) {
        std::erase_if(m_idle, [this](const std::pair<std::string, std::uint64_t> &note) {
            const auto idle = m_callers.find(note.first);
            return idle == m_callers.end() || idle->second.waiting > 0 || idle->second.idleSince != note.second;
        });
    }
}

CallerLookup GateStreams::caller(const std::string &name) const
{
    const auto record = m_callers.find(name);
    return record == m_callers.end() ? CallerLookup{} : record->second.known;
}

} // namespace platform
