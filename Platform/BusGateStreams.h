// GateStreams: what the bus gate makes of the bytes each side writes, without any I/O of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/BusGateFrames.h"

namespace platform
{

/// The two streams between a client and the bus. First the authentication's lines pass both ways, except the
/// client's request to pass file descriptors, which is refused here; after the client's BEGIN, messages. A message
/// from the bus larger than the limit is dropped as its bytes come, and a call among them that waits for a reply
/// gets an error reply, put into the client's stream between two of its messages. Whatever a side is given comes out
/// of the other side's buffer, which the caller writes and empties.
class GateStreams final
{
public:
    /// Streams letting messages of at most `limit` bytes through from the bus.
    explicit GateStreams(std::uint64_t limit);

    /// Takes bytes the client wrote; false when they break the protocol (the relay must end).
    [[nodiscard]] bool fromClient(std::string_view bytes);
    /// Takes bytes the bus wrote; false when they break the protocol (the relay must end).
    [[nodiscard]] bool fromBus(std::string_view bytes);
    /// What is to be written to the bus; the writer erases what it wrote.
    std::string &toBus() { return m_up.out; }
    /// What is to be written to the client; the writer erases what it wrote.
    std::string &toClient() { return m_down.out; }

private:
    struct Stream {
        enum class Phase {
            lines,
            fixed,
            pass,
            fields,
            drop
        };
        Phase phase = Phase::lines;
        // an unfinished line, the fixed header read so far, or the header fields of a call being dropped
        std::string pending;
        BusFrame::Header header;
        // the bytes of the current message still to pass or drop
        std::uint64_t left = 0;
        std::string out;
    };

    bool takeLine(Stream &stream, std::string_view &bytes, std::string &line);
    bool takeFixed(Stream &stream, std::string_view &bytes);
    /// Sends the message's fixed header on, then its rest as it comes.
    static void sendHeaderOn(Stream &stream);
    /// Takes the message's bytes that came, up to its end: sent on when `keep`, else dropped.
    static void pass(Stream &stream, std::string_view &bytes, bool keep);
    void takeFields(std::string_view &bytes);
    void answer();
    void putAnswers();

    std::uint64_t m_limit;
    Stream m_up;
    Stream m_down;
    // error replies waiting for the end of the client's current message
    std::string m_answers;
    std::uint32_t m_serial = 0xFFFFFFFF;
};

} // namespace platform
