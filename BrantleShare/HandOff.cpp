// What the extension programs share: the own scheme, the "open" link for one link and which links go.
#include "BrantleShare/HandOff.h"

#include <algorithm>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "BrantleCore/OwnURL.h"
#include "GantrixKit/Text.h"
#include "GantrixKit/Url.h"

namespace brantle::HandOff
{

namespace
{

bool keptAsIs(UChar32 c)
{
    if (c == '-' || c == '.' || c == '_' || c == '~') {
        return true;
    }
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

} // namespace

std::optional<std::string> encodeLink(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    if (static_cast<std::size_t>(length) != text.size()) {
        return std::nullopt;
    }
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            return std::nullopt;
        }
        if (keptAsIs(c)) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            continue;
        }
        for (std::int32_t b = start; b < i; ++b) {
            out += '%';
            out += hex[bytes[b] >> 4];
            out += hex[bytes[b] & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> makeOpenURL(std::string_view link, std::string_view from, std::string_view scheme)
{
    const auto encoded = encodeLink(link);
    if (!encoded) {
        return std::nullopt;
    }
    std::string text = std::string(scheme) + "://open?url=" + *encoded + "&from=" + std::string(from);
    // letters outside ASCII stay as they are, so the check allows what a URL can only hold encoded
    const auto url = gantrix::Url::parseEncoding(text);
    if (!url || url->scheme() != scheme || scheme.empty()) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> makeOpenURL(std::string_view link, std::string_view from)
{
    return makeOpenURL(link, from, OwnURL::scheme());
}

bool isLink(std::string_view text)
{
    // a blank or a line break makes it a sentence ("Re: lunch"), not a link
    const bool blank = std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
    });
    if (blank) {
        return false;
    }
    const auto url = gantrix::Url::parseEncoding(text);
    return url && !url->scheme().empty();
}

bool mayHandOff(std::string_view link)
{
    const auto url = gantrix::Url::parseEncoding(link);
    if (!url) {
        return false;
    }
    const std::string scheme = gantrix::Text::lowercased(url->scheme());
    return std::find(handOffSchemes.begin(), handOffSchemes.end(), scheme) != handOffSchemes.end();
}

} // namespace brantle::HandOff
