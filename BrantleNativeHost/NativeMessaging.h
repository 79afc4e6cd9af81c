// The browsers' native-messaging framing: length-prefixed JSON messages and their reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// The browsers' native-messaging framing: each message is a 32-bit length in this machine's byte order, then that
/// many bytes of UTF-8 JSON.
namespace brantle::NativeMessaging
{

/// The longest message taken; a longer one is skipped unread.
inline constexpr std::uint32_t maxMessage = 1024 * 1024;

/// Reads up to `size` bytes into `buffer`; returns how many were read, 0 at the end of input.
using ReadBytes = std::function<std::size_t(char *buffer, std::size_t size)>;

/// Reads messages one after the other from a byte stream.
class FrameReader final
{
public:
    /// One step of reading.
    struct Frame {
        /// The message's bytes; empty for a refused message.
        std::string bytes;
        /// True when the message was longer than `maxMessage` and was skipped without being kept.
        bool refused = false;
    };

    explicit FrameReader(ReadBytes read);

    /// The next message, or nothing at the end of input (also when the input ends inside a message).
    [[nodiscard]] std::optional<Frame> next();

private:
    bool readExactly(char *buffer, std::size_t size);
    bool skip(std::size_t size);

    ReadBytes m_read;
};

/// The link a message names: the text under "url" of a JSON object, when it is a web or mail link; nothing for
/// anything else (no object, no "url", not text, no URL, another scheme). Other entries are ignored.
[[nodiscard]] std::optional<std::string> linkOf(std::string_view message);

/// The "open" URL (from "extension") to hand over for one message, or nothing.
[[nodiscard]] std::optional<std::string> openURLFor(std::string_view message);

} // namespace brantle::NativeMessaging
