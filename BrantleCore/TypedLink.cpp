// TypedLink: the link a person means by text typed into a field or a command line.
#include "BrantleCore/TypedLink.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "GantrixKit/Text.h"

namespace brantle::TypedLink
{

namespace
{

// a host name typed bare: ASCII letters, digits, "-", "." and "_" or characters of other scripts, with at least one
// that is no ASCII punctuation; so a sentence or a run of punctuation is not taken for an intranet host
bool couldBeHostName(std::string_view host)
{
    const auto decoded = gantrix::percentDecode(host);
    if (!decoded) {
        return false;
    }
    const auto allowed = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_';
    };
    const auto named = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || std::isalnum(byte) != 0;
    };
    return std::all_of(decoded->begin(), decoded->end(), allowed)
        && std::any_of(decoded->begin(), decoded->end(), named);
}

} // namespace

std::optional<gantrix::Url> read(std::string_view text)
{
    std::string typed = gantrix::Text::trimmed(text, gantrix::Text::TrimSet::whitespacesAndNewlines);
    const bool schemeTyped = typed.find(':') != std::string::npos;
    if (!schemeTyped) {
        typed.insert(0, "https://");
    }
    auto url = gantrix::Url::parseEncoding(typed);
    if (!url || url->scheme().empty()) {
        return std::nullopt;
    }
    const auto host = url->host();
    if (!host && url->scheme() == "https") {
        return std::nullopt;
    }
    if (!schemeTyped && !couldBeHostName(*host)) {
        return std::nullopt;
    }
    return url;
}

} // namespace brantle::TypedLink
