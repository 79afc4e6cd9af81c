// GateStreams: what the bus gate makes of the bytes each side writes, without any I/O of its own.
#include "Platform/BusGateStreams.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

namespace platform
{

namespace
{

// what the gate holds at most besides the bytes on their way: an authentication line, the header fields of a call it
// answers, the answers waiting for their turn (a flood past that is left to its callers' own time-outs)
constexpr std::size_t longestLine = 16 * 1024;
constexpr std::uint32_t mostFields = 64 * 1024;
constexpr std::size_t mostAnswers = 64 * 1024;

} // namespace

GateStreams::GateStreams(std::uint64_t limit)
    : m_limit(limit)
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
            if (m_up.pending.size() == BusFrame::fixedSize) {
                sendHeaderOn(m_up);
            }
            break;
        case Stream::Phase::pass:
            pass(m_up, bytes, true);
            break;
        case Stream::Phase::fields:
        case Stream::Phase::drop:
            // nothing the client sends is dropped
            return false;
        }
    }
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
            if (m_down.pending.size() < BusFrame::fixedSize) {
                break;
            }
            if (m_down.header.size() <= m_limit) {
                sendHeaderOn(m_down);
                break;
            }
            // too large to take in: its bytes go as they come, and only a caller waiting is told
            m_down.phase = m_down.header.expectsReply() && m_down.header.fieldsLength <= mostFields
                ? Stream::Phase::fields
                : Stream::Phase::drop;
            m_down.pending.clear();
            break;
        case Stream::Phase::pass:
            pass(m_down, bytes, true);
            break;
        case Stream::Phase::fields:
            takeFields(bytes);
            break;
        case Stream::Phase::drop:
            pass(m_down, bytes, false);
            break;
        }
    }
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

void GateStreams::takeFields(std::string_view &bytes)
{
    const std::size_t taken = std::min(m_down.header.fieldsLength - m_down.pending.size(), bytes.size());
    m_down.pending.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    m_down.left -= taken;
    if (m_down.pending.size() < m_down.header.fieldsLength) {
        return;
    }
    answer();
    m_down.pending.clear();
    m_down.phase = m_down.left > 0 ? Stream::Phase::drop : Stream::Phase::fixed;
}

void GateStreams::answer()
{
    const std::optional<std::string> caller = BusFrame::sender(m_down.header, m_down.pending);
    if (!caller) {
        return;
    }
    const std::string reply = BusFrame::limitsExceeded(m_down.header.serial,
        *caller,
        m_serial,
        fmt::format("Too much at once: at most {} bytes in one call.", m_limit));
    if (m_answers.size() + reply.size() > mostAnswers) {
        return;
    }
    m_answers += reply;
    // counting down, the gate's serials never meet those of the client, which count up from 1
    m_serial = m_serial > 1 ? m_serial - 1 : 0xFFFFFFFF;
}

void GateStreams::putAnswers()
{
    if (!m_answers.empty() && m_up.phase == Stream::Phase::fixed && m_up.pending.empty()) {
        m_up.out += m_answers;
        m_answers.clear();
    }
}

} // namespace platform
