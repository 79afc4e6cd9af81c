// Reading UTF-8 and writing text as a terminal may show it, with nothing but the C++ library.
#include "GantrixKit/Printable.h"

#include <cstdio>

namespace gantrix::Text
{

// Decodes by reading the lead byte, which sets the sequence length, the payload bits it keeps and
// the allowed range of the second byte, and then folding in six bits from each further byte. The
// byte at `pos` is read without a bounds check, so `pos` must be below `text.size()`. Example: "é"
// is C3 A9; C3 gives length 2 and value 0x03, A9 is within 80..BF, and the result is (0x03 << 6) |
// 0x29 = 0xE9 with length 2.
Decoded decodeAt(std::string_view text, std::size_t pos)
{
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[i]);
    };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t value = 0;
    // C0 and C1 can only start overlong forms of values below 0x80, and F5..FF would go past
    // U+10FFFF, so those lead bytes reach the final else and fail.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        return {};
    }
    // The length check runs first, so a sequence cut off by the end of the text fails before any
    // byte past the end is read.
    if (pos + length > text.size() || byte(pos + 1) < low || byte(pos + 1) > high) {
        return {};
    }
    for (std::size_t i = pos + 1; i < pos + length; ++i) {
        // The second byte has already passed its own, possibly narrower range; each later byte
        // only needs to be a continuation byte, 80..BF.
        if (i > pos + 1 && (byte(i) < 0x80 || byte(i) > 0xBF)) {
            return {};
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    return {value, length};
}

namespace
{

// the marks, embeddings, overrides and isolates of the bidirectional algorithm, and the separators that break lines
bool reordersOrBreaks(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string hexEscape(const char *form, char32_t c)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, form, static_cast<unsigned>(c));
    return buffer;
}

} // namespace

// When a byte does not start a well-formed sequence, that one byte is escaped and decoding
// restarts at the next byte. Example: "a\xffb" becomes "a", "\xff", "b".
std::string printable(std::string_view text, bool keepLines)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decodeAt(text, i);
        if (d.length == 0) {
            out += hexEscape("\\x%02x", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        const char32_t c = d.codePoint;
        // Every value caught here is below 0x100, so "%02x" always gives exactly two hex digits.
        // This also covers tab and, unless `keepLines` is set, newline.
        if ((c < 0x20 && !(keepLines && c == U'\n')) || (c >= 0x7F && c < 0xA0)) {
            out += hexEscape("\\x%02x", c);
        } else if (reordersOrBreaks(c)) {
            // Every code point that `reordersOrBreaks` accepts is below 0x10000, so four hex
            // digits are enough.
            out += hexEscape("\\u%04x", c);
        } else {
            // The original bytes are copied, so the text is not re-encoded.
            out.append(text.substr(i, d.length));
        }
        i += d.length;
    }
    return out;
}

} // namespace gantrix::Text
