// GateStreams: what the bus gate makes of the bytes each side writes, without any I/O of its own; here the two
// streams read message by message, each message's bytes passed, dropped or kept as it comes.
#include "Platform/BusGateStreams.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace platform
{

namespace
{

// the longest authentication line the gate holds
constexpr std::size_t longestLine = 16 * 1024;
// the largest message of the bus that is no call the gate keeps whole to look at: a name's change of owner or the
// answer to the gate's own call are a few hundred bytes
constexpr std::uint64_t mostNotice = 4096;

} // namespace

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

} // namespace platform
