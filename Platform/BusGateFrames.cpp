// BusFrame: how the bus gate reads the framing of D-Bus messages, and the one message it writes itself.
#include "Platform/BusGateFrames.h"

namespace platform::BusFrame
{

namespace
{

// the protocol's own bounds: a message of 128 MiB at most, an array (the header fields) of 64 MiB
constexpr std::uint64_t maximumMessage = std::uint64_t{1} << 27;
constexpr std::uint32_t maximumArray = std::uint32_t{1} << 26;
constexpr std::uint8_t interfaceField = 2;
constexpr std::uint8_t memberField = 3;
constexpr std::uint8_t errorNameField = 4;
constexpr std::uint8_t replySerialField = 5;
constexpr std::uint8_t destinationField = 6;
constexpr std::uint8_t senderField = 7;
constexpr std::uint8_t signatureField = 8;

std::uint64_t paddedTo(std::uint64_t at, std::uint64_t alignment)
{
    return (at + alignment - 1) / alignment * alignment;
}

std::uint32_t number(std::string_view bytes, std::size_t at, bool bigEndian)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[at + (bigEndian ? i : 3 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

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

} // namespace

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
        if (at + 2 > fields.size()) {
            return found;
        }
        const auto code = static_cast<std::uint8_t>(fields[at]);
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
            if (length >= fields.size() - at) {
                return found;
            }
            std::optional<std::string> *value = code == interfaceField ? &found.interface
                : code == memberField                          ? &found.member
                : code == senderField                          ? &found.sender
                : code == destinationField                     ? &found.destination
                                                               : nullptr;
            if (type == 's' && value != nullptr) {
                *value = std::string(fields.substr(at, length));
            }
            at += length + 1;
        } else if (type == 'g') {
            if (at >= fields.size()) {
                return found;
            }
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

std::string
limitsExceeded(std::uint32_t replySerial, std::string_view destination, std::uint32_t serial, std::string_view text)
{
    std::string fields;
    const auto field = [&fields](std::uint8_t code, char type) {
        pad(fields, 8);
        fields.push_back(static_cast<char>(code));
        fields.push_back(1);
        fields.push_back(type);
        fields.push_back('\0');
    };
    const auto string = [](std::string &out, std::string_view value) {
        pad(out, 4);
        appendNumber(out, static_cast<std::uint32_t>(value.size()));
        out.append(value);
        out.push_back('\0');
    };
    field(errorNameField, 's');
    string(fields, "org.freedesktop.DBus.Error.LimitsExceeded");
    field(replySerialField, 'u');
    appendNumber(fields, replySerial);
    field(destinationField, 's');
    string(fields, destination);
    field(signatureField, 'g');
    fields.append("\1s", 3);

    std::string body;
    string(body, text);
    std::string message{'l', static_cast<char>(error), static_cast<char>(noReplyExpected), 1};
    appendNumber(message, static_cast<std::uint32_t>(body.size()));
    appendNumber(message, serial);
    appendNumber(message, static_cast<std::uint32_t>(fields.size()));
    message.append(fields);
    pad(message, 8);
    message.append(body);
    return message;
}

} // namespace platform::BusFrame
