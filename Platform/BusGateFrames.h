// BusFrame: how the bus gate reads the framing of D-Bus messages, and the one message it writes itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::BusFrame
{

/// The bytes of a message's fixed header.
inline constexpr std::size_t fixedSize = 16;
/// The message types, and the flag of a call whose caller wants no reply.
inline constexpr std::uint8_t methodCall = 1;
inline constexpr std::uint8_t methodReturn = 2;
inline constexpr std::uint8_t error = 3;
inline constexpr std::uint8_t signal = 4;
inline constexpr std::uint8_t noReplyExpected = 0x1;

/// What a message's fixed header says.
struct Header {
    bool bigEndian = false;
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
    std::uint32_t bodyLength = 0;
    std::uint32_t serial = 0;
    std::uint32_t fieldsLength = 0;

    /// The whole message's size in bytes: the fixed header, the header fields padded to 8, the body.
    std::uint64_t size() const;
    /// True for a method call whose caller waits for the reply.
    bool expectsReply() const;

    bool operator==(const Header &) const = default;
};

/// The header the first `fixedSize` bytes of `fixed` give; none when they start no message (an unknown byte order
/// or protocol version, no type, a size past what the protocol allows).
std::optional<Header> parse(std::string_view fixed);

/// What the gate looks at among a message's header fields.
struct Fields {
    std::optional<std::string> interface;
    std::optional<std::string> errorName;
    std::optional<std::string> member;
    std::optional<std::string> sender;
    std::optional<std::string> destination;
    std::optional<std::uint32_t> replySerial;
};

/// The header fields `fields` (the bytes that follow the fixed header, `header.fieldsLength` of them) as far as they
/// can be read: a field past one that cannot be read is missing.
Fields fieldsOf(const Header &header, std::string_view fields);

/// Reads header fields as their bytes come, however many there are, holding only what `Fields` keeps (a name of at
/// most 255 bytes; a longer one is passed over) and the few bytes of the part it is in.
class FieldScanner final
{
public:
    /// A scanner of the fields of the message whose fixed header is `header`.
    explicit FieldScanner(const Header &header);

    /// Takes the next bytes of the fields; true once all `header.fieldsLength` of them came (the bytes past them
    /// are left in `bytes`).
    bool take(std::string_view &bytes);
    /// The fields read so far: a field past one that cannot be read is missing.
    const Fields &fields() const { return m_fields; }

private:
    enum class Part {
        field,
        length,
        signatureLength,
        number,
        stopped
    };
    void read();
    void skipTo(std::size_t alignment);

    bool m_bigEndian = false;
    std::uint64_t m_left = 0;
    std::uint64_t m_at = 0;
    Part m_part = Part::field;
    // the bytes the part needs, those of it that came, the bytes to pass over before it
    std::size_t m_needs = 4;
    std::string m_bytes;
    std::uint64_t m_skip = 0;
    std::uint8_t m_code = 0;
    char m_type = 0;
    // the value being passed over is kept here, this many bytes of it still to come
    std::optional<std::string> *m_keep = nullptr;
    std::size_t m_keepLeft = 0;
    Fields m_fields;
};

/// A whole error message (little-endian) answering the call `replySerial` of `destination` with the error `name` and
/// `text` (none: no text); it is sent as `serial` and expects no reply.
std::string errorAnswer(std::string_view name,
    std::uint32_t replySerial,
    std::string_view destination,
    std::uint32_t serial,
    std::optional<std::string_view> text);

/// A whole call (little-endian) of the bus daemon's own `member` with the one string `argument`, sent as `serial`.
std::string busCall(std::string_view member, std::string_view argument, std::uint32_t serial);

/// The leading string arguments of the body `body` of a message with the header `header`, up to the first that
/// cannot be read.
std::vector<std::string> stringsOf(const Header &header, std::string_view body);
/// The first argument of the body `body`, read as a 32-bit number; none when the body is too short.
std::optional<std::uint32_t> numberOf(const Header &header, std::string_view body);

} // namespace platform::BusFrame
