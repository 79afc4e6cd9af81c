// HostPattern: reading and matching a rule's host condition, international names included.
#include "BrantleCore/HostPattern.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>
#include <unicode/uidna.h>

#include "GantrixKit/Json.h"
#include "GantrixKit/Text.h"
#include "GantrixKit/Url.h"

namespace brantle
{

namespace
{

constexpr std::string_view anySubdomain = "*.";
constexpr std::string_view www = "www.";

bool isHostByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// the first non-empty segment between slashes, "" when there is none
std::string_view firstSegment(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        if (end > start) {
            return text.substr(start, end - start);
        }
        start = end + 1;
    }
    return {};
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    });
}

// Browsers' profile of UTS #46 (the URL standard's "domain to ASCII"): nontransitional, bidi and joiner rules
// checked, hyphen positions and DNS lengths not
const UIDNA *uts46()
{
    static const UIDNA *const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UIDNA *made =
            uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
        return U_SUCCESS(status) ? made : nullptr;
    }();
    return idna;
}

constexpr std::uint32_t ignoredErrors = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN
    | UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// the ASCII form of a name, nothing when IDNA refuses it
std::optional<std::string> toAscii(std::string_view name)
{
    const UIDNA *idna = uts46();
    if (idna == nullptr || name.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
        return std::nullopt;
    }
    const auto length = static_cast<std::int32_t>(name.size());
    std::string ascii(name.size() * 4 + 16, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t written = uidna_nameToASCII_UTF8(idna,
        name.data(),
        length,
        ascii.data(),
        static_cast<std::int32_t>(ascii.size()),
        &info,
        &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        ascii.assign(static_cast<std::size_t>(written), '\0');
        status = U_ZERO_ERROR;
        info = UIDNA_INFO_INITIALIZER;
        written = uidna_nameToASCII_UTF8(idna, name.data(), length, ascii.data(), written, &info, &status);
    }
    if (U_FAILURE(status) || (info.errors & ~ignoredErrors) != 0) {
        return std::nullopt;
    }
    ascii.resize(static_cast<std::size_t>(written));
    return ascii;
}

// the host itself or, with subdomains, a host a whole label below it: "a.example.com", never "badexample.com"
bool isAtOrBelow(std::string_view other, std::string_view host, bool subdomains)
{
    if (other == host) {
        return true;
    }
    return subdomains && other.size() > host.size() && other.ends_with(host)
        && other[other.size() - host.size() - 1] == '.';
}

} // namespace

HostPattern::HostPattern(std::string_view host, bool subdomains)
    : host(normalize(host))
    , subdomains(subdomains)
{
    keepForm();
}

HostPattern HostPattern::stored(std::string host, bool subdomains)
{
    HostPattern pattern;
    pattern.host = std::move(host);
    pattern.subdomains = subdomains;
    pattern.keepForm();
    return pattern;
}

void HostPattern::keepForm()
{
    m_form = isAscii(host) ? nullptr : std::make_shared<const Form>(Form{comparable(host), host});
}

std::string HostPattern::comparable(std::string_view host)
{
    // only a name with letters beyond ASCII has another form; ASCII text stays exactly as it is
    if (isAscii(host)) {
        return std::string(host);
    }
    return toAscii(host).value_or(std::string(host));
}

std::optional<HostPattern> HostPattern::parse(std::string_view typed)
{
    std::string text = gantrix::Text::trimmed(typed, gantrix::Text::TrimSet::whitespacesAndNewlines);
    const bool subdomains = text.starts_with(anySubdomain);
    if (subdomains) {
        text.erase(0, anySubdomain.size());
    }
    std::optional<std::string> candidate;
    if (text.find("://") != std::string::npos) {
        // typed text may hold letters of any script; they are encoded before the link is read
        if (const auto url = gantrix::Url::parseEncoding(text)) {
            candidate = url->host();
        }
    }
    if (!candidate) {
        candidate = std::string(firstSegment(text));
    }
    std::string host = normalize(*candidate);
    if (host.empty() || hasBadCharacter(host) || host.starts_with('.')
        || (host.find('.') == std::string::npos && host != "localhost")) {
        return std::nullopt;
    }
    return stored(std::move(host), subdomains);
}

HostPattern HostPattern::remembering(std::string_view host)
{
    std::string text = normalize(host);
    if (text.starts_with(www) && text.find('.', www.size()) != std::string::npos) {
        text = normalize(std::string_view(text).substr(www.size()));
    }
    return stored(std::move(text), true);
}

std::string HostPattern::normalize(std::string_view text)
{
    std::string result = gantrix::Text::trimmed(gantrix::Text::lowercased(text), gantrix::Text::TrimSet::whitespaces);
    while (result.ends_with('.')) {
        result.pop_back();
    }
    return result;
}

bool HostPattern::hasBadCharacter(std::string_view text)
{
    if (isAscii(text)) {
        return !std::all_of(text.begin(), text.end(), isHostByte);
    }
    const auto codePoints = gantrix::Text::toCodePoints(text);
    if (!codePoints) {
        // malformed text is no host
        return true;
    }
    return !std::all_of(codePoints->begin(), codePoints->end(), [](char32_t c) {
        return c == U'-' || c == U'.' || gantrix::Text::isLetterMarkOrNumber(c);
    });
}

bool HostPattern::matches(std::string_view other) const
{
    if (!m_form) {
        // made from ASCII text, compared exactly as it is
        return isAtOrBelow(other, host, subdomains);
    }
    return isAtOrBelow(other, m_form->of == host ? m_form->ascii : comparable(host), subdomains);
}

bool HostPattern::sameSite(const HostPattern &other) const
{
    return subdomains == other.subdomains && comparable(host) == comparable(other.host);
}

HostPattern HostPattern::fromJson(const nlohmann::json &json)
{
    // kept exactly as stored: a pattern stored in capitals stays so
    return stored(gantrix::Json::stringAt(json, "host"), gantrix::Json::boolAt(json, "subdomains"));
}

nlohmann::json HostPattern::toJson() const
{
    return {{"host", host}, {"subdomains", subdomains}};
}

} // namespace brantle
