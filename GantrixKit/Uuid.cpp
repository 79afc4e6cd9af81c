// Uuid: random identifiers, parsing and upper-case hyphenated text.
#include "GantrixKit/Uuid.h"

#include <cstring>

#include <nlohmann/json.hpp>
#include <sys/random.h>
#include <uuid/uuid.h>

#include "GantrixKit/Json.h"
#include "GantrixKit/Text.h"

namespace gantrix
{

Uuid Uuid::random()
{
    std::array<std::uint8_t, 16> bytes{};
    // the kernel's generator directly: libuuid's own path costs several times more per identifier
    if (getrandom(bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) {
        // Keeps the low nibble and sets the high one to 4, so character 14 of the text is always
        // '4'.
        bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
        // Keeps the low six bits and sets the top two to binary 10, so the first character after
        // the third hyphen is 8, 9, A or B.
        bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
        return Uuid(bytes);
    }
    uuid_t raw;
    uuid_generate_random(raw);
    std::memcpy(bytes.data(), raw, bytes.size());
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    // exactly 8-4-4-4-12 hex digits; libuuid's own parser is laxer about what follows
    if (text.size() != 36) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    std::size_t byte = 0;
    // Hyphens must sit at 8, 13, 18 and 23; every other position starts a pair of hex digits, and
    // the pairs fill exactly 16 bytes, e.g. "6F" becomes 6*16+15 = 111.
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        const int high = Text::hexDigitValue(text[i]);
        // The last pair starts at 34, so i+1 stays inside the 36 characters.
        const int low = Text::hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return Uuid(bytes);
}

std::string Uuid::text() const
{
    char out[37];
    // Writes 36 characters and a terminating NUL into the 37-byte buffer; the string takes only
    // the 36.
    uuid_unparse_upper(m_bytes.data(), out);
    return std::string(out, 36);
}

bool Uuid::isNil() const
{
    // The default constructor zero-fills the bytes, so this is the all-zero test.
    return *this == Uuid();
}

Uuid Uuid::fromJson(const nlohmann::json &value)
{
    // A JSON value that is not a string is left to Json::asString to reject; a string that fails
    // parse throws below.
    const auto uuid = parse(Json::asString(value));
    if (!uuid) {
        throw DecodingError::dataCorrupted("Attempted to decode UUID from invalid UUID string.");
    }
    return *uuid;
}

nlohmann::json Uuid::toJson() const
{
    return text();
}

} // namespace gantrix

std::size_t std::hash<gantrix::Uuid>::operator()(const gantrix::Uuid &uuid) const noexcept
{
    // The halves are read in the machine's byte order; multiplying low by an odd constant before
    // the XOR keeps two equal halves from cancelling to zero as a plain XOR would.
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, uuid.bytes().data(), 8);
    std::memcpy(&low, uuid.bytes().data() + 8, 8);
    return std::hash<std::uint64_t>{}(high ^ (low * 0x9E3779B97F4A7C15ULL));
}
