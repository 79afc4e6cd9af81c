// The browsers' native-messaging framing: length-prefixed JSON messages and their reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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
    /// True once the input ended inside a message (its length or its bytes cut short).
    bool truncated() const { return m_truncated; }

private:
    bool readExactly(char *buffer, std::size_t size);
    bool readPrefix(char *buffer, std::size_t size);
    bool skip(std::size_t size);

    ReadBytes m_read;
    bool m_truncated = false;
};

/// Why a message names no link to hand over.
enum class Dropped {
    tooDeep, ///< arrays and objects nested deeper than any message needs (refused before parsing)
    notUtf8, ///< bytes that are not UTF-8
    notJson,
    notObject,
    noUrl, ///< no "url" entry
    urlNotText,
    nulInUrl,
    notUrl, ///< text that is no URL
    otherScheme, ///< a URL of a scheme that is not handed over (only web and mail links are)
};

/// Why, in a few words, for the error output.
std::string describe(Dropped why);

/// The link a message names when it is a web or mail link (the text under "url" of a JSON object; other entries
/// are ignored), or why it names none.
[[nodiscard]] std::variant<std::string, Dropped> readLink(std::string_view message);

/// The link a message names: the text under "url" of a JSON object, when it is a web or mail link; nothing for
/// anything else (no object, no "url", not text, no URL, another scheme). Other entries are ignored.
[[nodiscard]] std::optional<std::string> linkOf(std::string_view message);

/// The "open" URL (from "extension") to hand over for one message, or nothing.
[[nodiscard]] std::optional<std::string> openURLFor(std::string_view message);

} // namespace brantle::NativeMessaging
