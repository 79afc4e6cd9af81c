// BusFrame: how the bus gate reads the framing of D-Bus messages, and the one message it writes itself.
#include "Platform/BusGateFrames.h"

#include <algorithm>

namespace platform::BusFrame
{

namespace
{

// the protocol's own bounds: a message of 128 MiB at most, an array (the header fields) of 64 MiB
constexpr std::uint64_t maximumMessage = std::uint64_t{1} << 27;
constexpr std::uint32_t maximumArray = std::uint32_t{1} << 26;
// Codes of the header fields the gate reads. The path field, code 1, is only written and is
// defined further down.
constexpr std::uint8_t interfaceField = 2;
constexpr std::uint8_t memberField = 3;
constexpr std::uint8_t errorNameField = 4;
constexpr std::uint8_t replySerialField = 5;
constexpr std::uint8_t destinationField = 6;
constexpr std::uint8_t senderField = 7;
constexpr std::uint8_t signatureField = 8;

// Rounds up to a multiple of alignment, which must not be zero: 13 to 8 gives 16, and 16 stays 16.
std::uint64_t paddedTo(std::uint64_t at, std::uint64_t alignment)
{
    return (at + alignment - 1) / alignment * alignment;
}

// Reads four bytes from at in the message's byte order, and the callers check that at + 4 fits.
// Bytes 01 00 00 00 give 1 little-endian and 16777216 big-endian.
std::uint32_t number(std::string_view bytes, std::size_t at, bool bigEndian)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[at + (bigEndian ? i : 3 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

// Always little-endian, matching the 'l' that FieldWriter::message puts first.
void appendNumber(std::string &out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    }
}

void pad(std::string &out, std::size_t alignment)
{
    out.resize(paddedTo(out.size(), alignment), '\0');
}

// The size and alignment of a value of the basic type `code` that is no string; none for other types.
std::optional<std::size_t> fixedWidth(char code)
{
    switch (code) {
    case 'y':
        return 1;
    case 'n':
    case 'q':
        return 2;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
        return 4;
    case 'x':
    case 't':
    case 'd':
        return 8;
    default:
        return std::nullopt;
    }
}

// Where `fields` keeps the string field `code`; null for a field it does not keep.
std::optional<std::string> *kept(Fields &fields, std::uint8_t code)
{
    // Only string fields are kept this way. The reply serial is a number, and the path and
    // signature are passed over.
    switch (code) {
    case interfaceField:
        return &fields.interface;
    case memberField:
        return &fields.member;
    case errorNameField:
        return &fields.errorName;
    case senderField:
        return &fields.sender;
    case destinationField:
        return &fields.destination;
    default:
        return nullptr;
    }
}

} // namespace

// For example, 61 bytes of fields and a body of 10 give 16 + 64 + 10 = 90.
std::uint64_t Header::size() const
{
    return fixedSize + paddedTo(fieldsLength, 8) + bodyLength;
}

bool Header::expectsReply() const
{
    return type == methodCall && (flags & noReplyExpected) == 0;
}

std::optional<Header> parse(std::string_view fixed)
{
    // Rejects a byte order other than 'l' or 'B', a type of zero and a protocol version other than
    // 1. Unknown nonzero types still parse.
    if (fixed.size() < fixedSize || (fixed[0] != 'l' && fixed[0] != 'B') || fixed[1] == 0 || fixed[3] != 1) {
        return std::nullopt;
    }
    Header header;
    header.bigEndian = fixed[0] == 'B';
    header.type = static_cast<std::uint8_t>(fixed[1]);
    header.flags = static_cast<std::uint8_t>(fixed[2]);
    header.bodyLength = number(fixed, 4, header.bigEndian);
    header.serial = number(fixed, 8, header.bigEndian);
    header.fieldsLength = number(fixed, 12, header.bigEndian);
    // A serial of zero is refused. The sum of the three 32-bit parts in size() cannot overflow 64
    // bits.
    if (header.serial == 0 || header.fieldsLength > maximumArray || header.size() > maximumMessage) {
        return std::nullopt;
    }
    return header;
}

Fields fieldsOf(const Header &header, std::string_view fields)
{
    Fields found;
    // the fields start at offset 16 of the message, so alignment within them is alignment within the message
    std::size_t at = 0;
    while (true) {
        at = paddedTo(at, 8);
        // Each field starts at a multiple of 8, so a field ending at 21 leaves the next at 24.
        // Running out of bytes ends the reading without error.
        if (at + 2 > fields.size()) {
            return found;
        }
        const auto code = static_cast<std::uint8_t>(fields[at]);
        // After the code byte comes the signature: its length byte, its one type character and a
        // NUL, the last two passed below.
        const auto signatureLength = static_cast<std::uint8_t>(fields[at + 1]);
        at += 2;
        // a field holds one value of a basic type; one holding anything else ends the reading
        if (signatureLength != 1 || at + 2 > fields.size()) {
            return found;
        }
        const char type = fields[at];
        at += 2;
        if (type == 's' || type == 'o') {
            at = paddedTo(at, 4);
            if (at + 4 > fields.size()) {
                return found;
            }
            const std::uint32_t length = number(fields, at, header.bigEndian);
            at += 4;
            // The string and its NUL must fit in what is left. With 5 bytes left, a length of 4 is
            // read and a length of 5 stops the reading.
            if (length >= fields.size() - at) {
                return found;
            }
            // Object paths, and strings under codes not kept, are passed over.
            std::optional<std::string> *value = type == 's' ? kept(found, code) : nullptr;
            if (value != nullptr) {
                *value = std::string(fields.substr(at, length));
            }
            at += length + 1;
        } else if (type == 'g') {
            if (at >= fields.size()) {
                return found;
            }
            // Passes the length byte, the signature and its NUL without a bound check. An overrun
            // is caught by the bound at the top of the next round.
            at += 1 + static_cast<std::uint8_t>(fields[at]) + 1;
        } else if (const std::optional<std::size_t> width = fixedWidth(type)) {
            at = paddedTo(at, *width);
            if (at + *width > fields.size()) {
                return found;
            }
            if (code == replySerialField && type == 'u') {
                found.replySerial = number(fields, at, header.bigEndian);
            }
            at += *width;
        } else {
            return found;
        }
    }
}

FieldScanner::FieldScanner(const Header &header)
    : m_bigEndian(header.bigEndian)
    , m_left(header.fieldsLength)
{
}

// Each round either passes over bytes, copying them into a kept name when one is open, or gathers
// the bytes the current part needs. Because here never reaches past the fields, the next message's
// bytes stay in bytes.
bool FieldScanner::take(std::string_view &bytes)
{
    while (m_left > 0 && !bytes.empty()) {
        const auto here = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), m_left));
        std::size_t taken = 0;
        if (m_part == Part::stopped || m_skip > 0) {
            // Once stopped, every remaining byte of the fields is consumed unread.
            taken = m_part == Part::stopped ? here : static_cast<std::size_t>(std::min<std::uint64_t>(m_skip, here));
            if (m_keep != nullptr) {
                // m_keepLeft is the name's length, while m_skip also counts its NUL and padding,
                // so copying stops before the NUL.
                const std::size_t kept = std::min(taken, m_keepLeft);
                (*m_keep)->append(bytes.substr(0, kept));
                m_keepLeft -= kept;
                if (m_keepLeft == 0) {
                    m_keep = nullptr;
                }
            }
            m_skip -= m_part == Part::stopped ? 0 : taken;
        } else {
            taken = std::min(here, m_needs - m_bytes.size());
            m_bytes.append(bytes.substr(0, taken));
        }
        bytes.remove_prefix(taken);
        m_at += taken;
        m_left -= taken;
        // A part is read only when all its bytes have come and no padding before it is pending,
        // since skipTo sets m_skip for the alignment ahead of the part.
        if (m_part != Part::stopped && m_skip == 0 && m_bytes.size() == m_needs) {
            read();
            m_bytes.clear();
        }
    }
    if (m_left == 0 && m_keep != nullptr) {
        // the fields ended inside the value
        m_keep->reset();
        m_keep = nullptr;
    }
    // m_left counts down from fieldsLength, so true comes exactly when every field byte has been
    // taken.
    return m_left == 0;
}

void FieldScanner::skipTo(std::size_t alignment)
{
    // For example, at 13 with alignment 4, the three bytes up to 16 are passed over.
    m_skip = paddedTo(m_at, alignment) - m_at;
}

void FieldScanner::read()
{
    switch (m_part) {
    case Part::field: {
        // The four bytes at a field's start: code, signature length, type character and the
        // signature's NUL.
        m_code = static_cast<std::uint8_t>(m_bytes[0]);
        m_type = m_bytes[2];
        const std::optional<std::size_t> width = fixedWidth(m_type);
        // a field holds one value of a basic type; one holding anything else ends the reading
        if (m_bytes[1] != 1) {
            m_part = Part::stopped;
        } else if (m_type == 's' || m_type == 'o') {
            skipTo(4);
            m_part = Part::length;
            m_needs = 4;
        } else if (m_type == 'g') {
            m_part = Part::signatureLength;
            m_needs = 1;
        } else if (width) {
            skipTo(*width);
            m_part = Part::number;
            m_needs = *width;
        } else {
            m_part = Part::stopped;
        }
        return;
    }
    case Part::length: {
        const std::uint32_t length = number(m_bytes, 0, m_bigEndian);
        std::optional<std::string> *value = m_type == 's' ? kept(m_fields, m_code) : nullptr;
        // no name the gate looks at is longer
        if (value != nullptr && length <= 255) {
            *value = std::string();
            m_keep = value;
            m_keepLeft = length;
        } else if (value != nullptr) {
            value->reset();
        }
        break;
    }
    case Part::signatureLength:
        m_skip = static_cast<std::uint8_t>(m_bytes[0]) + std::uint64_t{1};
        break;
    case Part::number:
        if (m_code == replySerialField && m_type == 'u') {
            m_fields.replySerial = number(m_bytes, 0, m_bigEndian);
        }
        break;
    case Part::stopped:
        return;
    }
    if (m_part == Part::length) {
        // For a string, the bytes to pass over are its length plus the NUL, which take copies into
        // m_keep. With m_at at 32 and a name of 3 bytes, those 4 bytes end at 36, and 4 bytes of
        // padding bring the next field to 40.
        m_skip = number(m_bytes, 0, m_bigEndian) + std::uint64_t{1};
    }
    // the value, then the padding to the next field
    m_skip += paddedTo(m_at + m_skip, 8) - (m_at + m_skip);
    m_part = Part::field;
    m_needs = 4;
}

namespace
{

constexpr std::uint8_t pathField = 1;

// Header fields as the gate writes them, each padded to 8 as the protocol wants.
class FieldWriter
{
public:
    void string(std::uint8_t code, char type, std::string_view value)
    {
        start(code, type);
        appendString(m_bytes, value);
    }
    void number(std::uint8_t code, std::uint32_t value)
    {
        start(code, 'u');
        appendNumber(m_bytes, value);
    }
    void signature(std::string_view value)
    {
        start(signatureField, 'g');
        // The signature's length is written as one byte, and the gate only writes the
        // one-character signature s.
        m_bytes.push_back(static_cast<char>(value.size()));
        m_bytes.append(value);
        m_bytes.push_back('\0');
    }
    // Pads to 4 from the start of out. In the fields (offset 16) and the body (an offset that is a
    // multiple of 8), that matches alignment in the whole message.
    static void appendString(std::string &out, std::string_view value)
    {
        pad(out, 4);
        appendNumber(out, static_cast<std::uint32_t>(value.size()));
        out.append(value);
        out.push_back('\0');
    }
    // The whole message (little-endian) with these fields and `body`.
    std::string message(std::uint8_t type, std::uint8_t flags, std::uint32_t serial, std::string_view body) const
    {
        std::string whole{'l', static_cast<char>(type), static_cast<char>(flags), 1};
        appendNumber(whole, static_cast<std::uint32_t>(body.size()));
        appendNumber(whole, serial);
        // The header carries the unpadded fields length, and the padding to 8 before the body
        // follows, as size() expects: 61 bytes of fields are followed by 3 zero bytes.
        appendNumber(whole, static_cast<std::uint32_t>(m_bytes.size()));
        whole.append(m_bytes);
        pad(whole, 8);
        whole.append(body);
        return whole;
    }

private:
    // Each field is padded to 8 within m_bytes, which lines up with the message because the fields
    // begin at offset 16.
    void start(std::uint8_t code, char type)
    {
        pad(m_bytes, 8);
        m_bytes.push_back(static_cast<char>(code));
        m_bytes.push_back(1);
        m_bytes.push_back(type);
        m_bytes.push_back('\0');
    }

    std::string m_bytes;
};

} // namespace

std::string errorAnswer(std::string_view name,
    std::uint32_t replySerial,
    std::string_view destination,
    std::uint32_t serial,
    std::optional<std::string_view> text)
{
    // Error name, reply serial and destination are always written; the signature field and body
    // only when there is text.
    FieldWriter fields;
    fields.string(errorNameField, 's', name);
    fields.number(replySerialField, replySerial);
    fields.string(destinationField, 's', destination);
    std::string body;
    if (text) {
        fields.signature("s");
        FieldWriter::appendString(body, *text);
    }
    // An error is itself never answered, hence noReplyExpected.
    return fields.message(error, noReplyExpected, serial, body);
}

std::string busCall(std::string_view member, std::string_view argument, std::uint32_t serial)
{
    // Path, interface, member and destination all name the daemon itself, and flags of 0 ask it to
    // reply.
    FieldWriter fields;
    fields.string(pathField, 'o', "/org/freedesktop/DBus");
    fields.string(interfaceField, 's', "org.freedesktop.DBus");
    fields.string(memberField, 's', member);
    fields.string(destinationField, 's', "org.freedesktop.DBus");
    fields.signature("s");
    std::string body;
    FieldWriter::appendString(body, argument);
    return fields.message(methodCall, 0, serial, body);
}

// Reads successive string values without looking at the body's signature, so it only means
// something where the leading arguments are strings.
std::vector<std::string> stringsOf(const Header &header, std::string_view body)
{
    // the body starts at an offset that is a multiple of 8, so alignment within it is alignment within the message
    std::vector<std::string> strings;
    std::size_t at = 0;
    while (true) {
        at = paddedTo(at, 4);
        if (at + 4 > body.size()) {
            return strings;
        }
        const std::uint32_t length = number(body, at, header.bigEndian);
        at += 4;
        // Same bound as in fieldsOf: the string and its NUL must fit.
        if (length >= body.size() - at) {
            return strings;
        }
        strings.emplace_back(body.substr(at, length));
        at += length + 1;
    }
}

// Needs no alignment step, since the first argument starts at offset 0 of the body.
std::optional<std::uint32_t> numberOf(const Header &header, std::string_view body)
{
    return body.size() < 4 ? std::nullopt : std::optional(number(body, 0, header.bigEndian));
}

} // namespace platform::BusFrame
