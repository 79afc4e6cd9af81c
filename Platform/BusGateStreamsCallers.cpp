// GateStreams: the gate's own messages to the bus (its error answers and its questions), and what the bus says of
// the callers.
#include <limits>
#include <optional>
#include <utility>

#include "Platform/BusGateStreams.h"

namespace platform
{

namespace
{

// the answers waiting for their turn that the gate holds at most (a flood past that is left to its callers' own
// time-outs)
constexpr std::size_t mostAnswers = 64 * 1024;
constexpr std::string_view busName = "org.freedesktop.DBus";
constexpr std::string_view noOwner = "org.freedesktop.DBus.Error.NameHasNoOwner";
// the names that lose their owner: unique names among them are callers that left
constexpr std::string_view ownerLost = "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                       "member='NameOwnerChanged',arg2=''";

} // namespace

void GateStreams::answer(const std::string &reply)
{
    // counted with what still waits for the bus to take it: while the bus is slow to take the gate's bytes, the
    // client's own answers go first
    if (m_answers.size() + m_up.out.size() + reply.size() > mostAnswers) {
        return;
    }
    m_answers += reply;
    m_serial = nextOwnSerial(m_serial);
}

void GateStreams::putAnswers()
{
    const bool between = m_up.phase == Stream::Phase::fixed && m_up.pending.empty();
    if (m_limits.askCallers && !m_listening && m_clientSpoke && between) {
        // the bus takes nothing before the client's Hello, which has gone by now
        m_listening = true;
        m_asked.emplace(m_serial, std::string());
        m_answers += BusFrame::busCall("AddMatch", ownerLost, m_serial);
        m_serial = nextOwnSerial(m_serial);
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
    m_serial = nextOwnSerial(m_serial);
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
