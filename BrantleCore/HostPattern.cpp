#include "BrantleCore/HostPattern.h"

#include <algorithm>

#include <nlohmann/json.hpp>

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

} // namespace

HostPattern::HostPattern(std::string_view host, bool subdomains)
    : host(normalize(host))
    , subdomains(subdomains)
{
}

HostPattern HostPattern::stored(std::string host, bool subdomains)
{
    HostPattern pattern;
    pattern.host = std::move(host);
    pattern.subdomains = subdomains;
    return pattern;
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
    if (std::all_of(text.begin(), text.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        })) {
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
    if (other == host) {
        return true;
    }
    // below the host means a whole label more: "a.example.com", never "badexample.com"
    return subdomains && other.size() > host.size() && other.ends_with(host)
        && other[other.size() - host.size() - 1] == '.';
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
