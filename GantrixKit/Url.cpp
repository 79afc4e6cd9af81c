// Url parsing and components, percent-encoding and decoding, and query items.
#include "GantrixKit/Url.h"

#include <algorithm>
#include <charconv>

#include <uriparser/Uri.h>

#include "GantrixKit/Text.h"

namespace gantrix
{

namespace
{

// The RFC 3986 sub-delimiters, shared by the query, path, host and user character sets below.
constexpr std::string_view subDelims = "!$&'()*+,;=";
// Upper-case digits indexed by a nibble: byte 0xE9 becomes "%E9" through hexDigits[0xE9 >> 4] =
// 'E' and hexDigits[0xE9 & 15] = '9'.
constexpr char hexDigits[] = "0123456789ABCDEF";

bool isHexEscape(std::string_view text, std::size_t pos)
{
    // Both digits must lie inside the text, so a "%4" or "%" at the very end is not an escape; in
    // "a%41", pos 1 passes because index 3 exists.
    return pos + 2 < text.size() && text[pos] == '%' && Text::hexDigitValue(text[pos + 1]) >= 0
        && Text::hexDigitValue(text[pos + 2]) >= 0;
}

// RFC 3986 validation through uriparser; the components are then read from the text itself
bool isUriReference(std::string_view text)
{
    // The parse is used only to learn whether the text is a valid reference; its members are
    // released before returning.
    UriUriA uri;
    const char *errorPos = nullptr;
    // The call takes begin and end pointers, so the string_view need not be null-terminated.
    const int result = uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &errorPos);
    if (result == URI_SUCCESS) {
        uriFreeUriMembersA(&uri);
    }
    return result == URI_SUCCESS;
}

// where the authority of a URL text ends, if it has one: [begin, end) after "//"
std::optional<std::pair<std::size_t, std::size_t>> authorityBounds(std::string_view text)
{
    std::size_t start = 0;
    const std::size_t colon = text.find(':');
    // A colon marks a scheme only before the first "/", "?" or "#" (find_first_of gives npos when
    // none), so "a/b:c" has no scheme.
    if (colon != std::string_view::npos && colon < text.find_first_of("/?#")) {
        start = colon + 1;
    }
    // An authority exists only when "//" follows the scheme or opens the text, as in "//host/p".
    if (text.substr(start, 2) != "//") {
        return std::nullopt;
    }
    const std::size_t begin = start + 2;
    const std::size_t end = std::min(text.find_first_of("/?#", begin), text.size());
    return std::pair{begin, end};
}

} // namespace

CharacterSet CharacterSet::alphanumericsAnd(std::string_view extra)
{
    CharacterSet set;
    const auto add = [&set](unsigned char c) {
        // 128 bits in two words: c / 64 picks the word, c % 64 the bit, so '~' (126) is bit 62 of
        // word 1.
        set.m_bits[c / 64] |= std::uint64_t{1} << (c % 64);
    };
    for (unsigned char c = '0'; c <= '9'; ++c) {
        add(c);
    }
    for (unsigned char c = 'A'; c <= 'Z'; ++c) {
        add(c);
        add(static_cast<unsigned char>(c - 'A' + 'a'));
    }
    for (const char c : extra) {
        // Bytes from 0x80 are never added, which keeps every set consistent with contains().
        if (static_cast<unsigned char>(c) < 128) {
            add(static_cast<unsigned char>(c));
        }
    }
    return set;
}

CharacterSet CharacterSet::removing(std::string_view characters) const
{
    CharacterSet set = *this;
    for (const char c : characters) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 128) {
            // Non-ASCII bytes are skipped here too; clearing a bit that was never set changes
            // nothing.
            set.m_bits[byte / 64] &= ~(std::uint64_t{1} << (byte % 64));
        }
    }
    return set;
}

CharacterSet CharacterSet::unreserved()
{
    return alphanumericsAnd("-._~");
}

CharacterSet CharacterSet::urlQueryAllowed()
{
    // The query set is the path set plus "?".
    return alphanumericsAnd(std::string("-._~") + std::string(subDelims) + ":@/?");
}

CharacterSet CharacterSet::urlQueryItemAllowed()
{
    // These three are escaped inside an item so they cannot split it or be misread: "a&b" becomes
    // "a%26b", a literal "+" becomes "%2B".
    return urlQueryAllowed().removing("&=+");
}

CharacterSet CharacterSet::urlPathAllowed()
{
    return alphanumericsAnd(std::string("-._~") + std::string(subDelims) + ":@/");
}

CharacterSet CharacterSet::urlHostAllowed()
{
    // ":[]" are in the host set; UrlComponents::string removes them again for hosts that are not
    // IPv6 addresses.
    return alphanumericsAnd(std::string("-._~") + std::string(subDelims) + ":[]");
}

CharacterSet CharacterSet::urlUserAllowed()
{
    return alphanumericsAnd(std::string("-._~") + std::string(subDelims));
}

CharacterSet CharacterSet::urlFragmentAllowed()
{
    return urlQueryAllowed();
}

std::string percentEncode(std::string_view text, const CharacterSet &allowed)
{
    std::string out;
    out.reserve(text.size());
    // Encoding works byte by byte, so each byte of a multi-byte character gets its own escape: "é"
    // (C3 A9) gives "%C3%A9".
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (allowed.contains(byte)) {
            out += c;
        } else {
            out += '%';
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 15];
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Any "%" without two hex digits fails the whole decode, as in "%2" or "%zz".
        if (!isHexEscape(text, i)) {
            return std::nullopt;
        }
        // "%2F" gives 2 * 16 + 15 = 47, a "/".
        out += static_cast<char>(Text::hexDigitValue(text[i + 1]) * 16 + Text::hexDigitValue(text[i + 2]));
        i += 2;
    }
    // UTF-8 is checked only at the end because one character may come from several escapes:
    // "%C3%A9" is "é", while a lone "%C3" yields nothing.
    if (!Text::isValidUtf8(out)) {
        return std::nullopt;
    }
    return out;
}

std::string joinQueryItems(const std::vector<QueryItem> &percentEncodedItems)
{
    std::string query;
    for (std::size_t i = 0; i < percentEncodedItems.size(); ++i) {
        if (i > 0) {
            query += '&';
        }
        query += percentEncodedItems[i].name;
        // An absent value writes no "=", an empty one writes "=": {a,"1"}, {b}, {c,""} gives
        // "a=1&b&c=".
        if (percentEncodedItems[i].value) {
            query += '=';
            query += *percentEncodedItems[i].value;
        }
    }
    return query;
}

std::optional<Url> Url::parse(std::string_view text)
{
    // an empty text is a valid reference but names nothing
    if (text.empty() || !isUriReference(text)) {
        return std::nullopt;
    }
    Url url;
    // Every Range below is an offset into this owned copy, so m_text must not change once the
    // ranges are set.
    url.m_text = std::string(text);
    const std::string_view t = url.m_text;

    std::size_t pos = 0;
    const std::size_t colon = t.find(':');
    // colon > 0 keeps a leading ":" from making an empty scheme.
    if (colon != std::string_view::npos && colon > 0 && colon < t.find_first_of("/?#")) {
        url.m_scheme = Range{0, colon};
        pos = colon + 1;
    }
    if (const auto authority = authorityBounds(t)) {
        auto [begin, end] = *authority;
        const std::size_t at = t.substr(begin, end - begin).find('@');
        if (at != std::string_view::npos) {
            // The user ends at the first ":" or at the "@", whichever comes first, so "u:pw@h"
            // gives user "u" and the password is not kept.
            const std::size_t userEnd = std::min(t.find(':', begin), begin + at);
            url.m_user = Range{begin, userEnd};
            begin += at + 1;
        }
        std::size_t hostEnd = end;
        // A bracketed host excludes its brackets from the range: "[::1]:8080" gives host "::1" and
        // port "8080".
        if (begin < end && t[begin] == '[') {
            const std::size_t close = t.find(']', begin);
            url.m_host = Range{begin + 1, close};
            hostEnd = close + 1;
        } else {
            // An unbracketed host ends at its first ":" or at the end of the authority.
            hostEnd = std::min(t.find(':', begin), end);
            url.m_host = Range{begin, hostEnd};
        }
        if (hostEnd < end && t[hostEnd] == ':') {
            // The port range may be empty ("h:"), which port() reports as nothing.
            url.m_port = Range{hostEnd + 1, end};
        }
        // The path begins right after the authority, so it holds the leading "/".
        pos = end;
    }
    // The path range always exists and may be empty.
    const std::size_t pathEnd = std::min(t.find_first_of("?#", pos), t.size());
    url.m_path = Range{pos, pathEnd};
    pos = pathEnd;
    if (pos < t.size() && t[pos] == '?') {
        const std::size_t queryEnd = std::min(t.find('#', pos), t.size());
        url.m_query = Range{pos + 1, queryEnd};
        pos = queryEnd;
    }
    if (pos < t.size() && t[pos] == '#') {
        url.m_fragment = Range{pos + 1, t.size()};
    }
    return url;
}

std::optional<Url> Url::parseEncoding(std::string_view text)
{
    const auto authority = authorityBounds(text);
    bool seenHash = false;
    std::string encoded;
    encoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool inAuthority = authority && i >= authority->first && i < authority->second;
        bool escape =
            byte <= 0x20 || byte >= 0x7F || std::string_view("\"<>\\^`{|}").find(text[i]) != std::string_view::npos;
        if (text[i] == '%') {
            // A "%" is escaped only when it does not already start a valid escape: "%41" stays,
            // "%zz" becomes "%25zz".
            escape = !isHexEscape(text, i);
        } else if (text[i] == '#') {
            // The first "#" opens the fragment; each later one becomes "%23".
            escape = seenHash;
            seenHash = true;
        } else if (text[i] == '[' || text[i] == ']') {
            // brackets belong only around an IPv6 host
            escape = !inAuthority;
        }
        if (escape) {
            encoded += '%';
            encoded += hexDigits[byte >> 4];
            encoded += hexDigits[byte & 15];
        } else {
            encoded += text[i];
        }
    }
    // The encoded text still goes through the strict parse, so this can still yield nothing.
    return parse(encoded);
}

std::string_view Url::slice(const Range &range) const
{
    // The view points into m_text and stays valid only while this Url lives.
    return std::string_view(m_text).substr(range.begin, range.end - range.begin);
}

std::string Url::scheme() const
{
    return m_scheme ? std::string(slice(*m_scheme)) : std::string();
}

bool Url::isFileUrl() const
{
    const std::string s = scheme();
    // Only ASCII capitals are lowered, so "FILE" and "File" both match.
    return s.size() == 4 && std::equal(s.begin(), s.end(), "file", [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
    });
}

std::optional<std::string> Url::percentEncodedHost() const
{
    if (!m_host || m_host->begin == m_host->end) {
        return std::nullopt;
    }
    return std::string(slice(*m_host));
}

std::optional<std::string> Url::host() const
{
    auto encoded = percentEncodedHost();
    if (!encoded) {
        return std::nullopt;
    }
    auto decoded = percentDecode(*encoded);
    // When decoding fails, the host is returned as written.
    return decoded ? decoded : encoded;
}

std::optional<int> Url::port() const
{
    if (!m_port) {
        return std::nullopt;
    }
    const std::string_view text = slice(*m_port);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits of a value that fits: "80a" fails because not everything is
    // consumed, and "99999" fails the range check.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 65535) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> Url::user() const
{
    if (!m_user) {
        return std::nullopt;
    }
    const std::string_view encoded = slice(*m_user);
    auto decoded = percentDecode(encoded);
    return decoded ? *decoded : std::string(encoded);
}

std::string Url::percentEncodedPath() const
{
    return std::string(slice(m_path));
}

std::string Url::path() const
{
    const std::string_view encoded = slice(m_path);
    auto decoded = percentDecode(encoded);
    return decoded ? *decoded : std::string(encoded);
}

std::optional<std::string> Url::query() const
{
    return m_query ? std::optional<std::string>(slice(*m_query)) : std::nullopt;
}

std::optional<std::string> Url::fragment() const
{
    return m_fragment ? std::optional<std::string>(slice(*m_fragment)) : std::nullopt;
}

std::optional<std::vector<QueryItem>> Url::percentEncodedQueryItems() const
{
    if (!m_query) {
        return std::nullopt;
    }
    std::vector<QueryItem> items;
    const std::string_view query = slice(*m_query);
    // A URL ending in "?" gives an empty list, not one item with an empty name.
    if (query.empty()) {
        return items;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t amp = query.find('&', start);
        const std::string_view piece =
            query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        // Only the first "=" splits, so "a=b=c" gives name "a" and value "b=c"; "a&&b" gives an
        // item with an empty name between them.
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos) {
            items.push_back({std::string(piece), std::nullopt});
        } else {
            items.push_back({std::string(piece.substr(0, equals)), std::string(piece.substr(equals + 1))});
        }
        if (amp == std::string_view::npos) {
            break;
        }
        start = amp + 1;
    }
    return items;
}

std::optional<std::vector<QueryItem>> Url::queryItems() const
{
    auto items = percentEncodedQueryItems();
    if (!items) {
        return std::nullopt;
    }
    // Each part is decoded in place and kept as written when it does not decode.
    const auto decode = [](std::string &text) {
        if (auto decoded = percentDecode(text)) {
            text = std::move(*decoded);
        }
    };
    for (QueryItem &item : *items) {
        decode(item.name);
        if (item.value) {
            decode(*item.value);
        }
    }
    return items;
}

std::string Url::lastPathComponent() const
{
    std::string p = path();
    if (p.empty()) {
        return p;
    }
    // Trailing slashes are ignored: "/a/b/" gives "b", and a path of only slashes gives "/".
    const std::size_t lastKept = p.find_last_not_of('/');
    if (lastKept == std::string::npos) {
        return "/";
    }
    p.erase(lastKept + 1);
    const std::size_t slash = p.rfind('/');
    // A path with no "/" left, such as "file.txt", is its own last component.
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string Url::pathExtension() const
{
    const std::string last = lastPathComponent();
    // Only the last "." counts: "a.tar.gz" gives "gz", ".hidden" gives "hidden".
    const std::size_t dot = last.rfind('.');
    return dot == std::string::npos ? std::string() : last.substr(dot + 1);
}

std::optional<Url> Url::withPercentEncodedQuery(const std::optional<std::string> &query) const
{
    // With a query, its begin minus one is the "?"; without one, the cut falls at the path end,
    // just before any "#".
    const std::size_t head = m_query ? m_query->begin - 1 : m_path.end;
    std::string text = m_text.substr(0, head);
    if (query) {
        text += '?';
        text += *query;
    }
    if (m_fragment) {
        text += '#';
        text += slice(*m_fragment);
    }
    // Reparsing checks the new text, so a query with bytes a URL may not hold gives nothing.
    return parse(text);
}

void UrlComponents::setQueryItems(const std::vector<QueryItem> &items)
{
    std::vector<QueryItem> encoded;
    encoded.reserve(items.size());
    const CharacterSet allowed = CharacterSet::urlQueryItemAllowed();
    for (const QueryItem &item : items) {
        encoded.push_back({percentEncode(item.name, allowed),
            item.value ? std::optional(percentEncode(*item.value, allowed)) : std::nullopt});
    }
    percentEncodedQuery = joinQueryItems(encoded);
}

std::string UrlComponents::string() const
{
    std::string text;
    if (scheme) {
        text += *scheme + ":";
    }
    // Any one of host, user or port brings in "//" and the authority.
    if (host || user || port) {
        text += "//";
        if (user) {
            text += percentEncode(*user, CharacterSet::urlUserAllowed()) + "@";
        }
        if (host) {
            // an IPv6 address is the only host holding ":"
            text += host->find(':') != std::string::npos
                ? "[" + *host + "]"
                : percentEncode(*host, CharacterSet::urlHostAllowed().removing("[]:"));
        }
        if (port) {
            text += ":" + std::to_string(*port);
        }
    }
    // The path is always encoded: "/a b" becomes "/a%20b".
    text += percentEncode(path, CharacterSet::urlPathAllowed());
    if (percentEncodedQuery) {
        text += "?" + *percentEncodedQuery;
    }
    if (fragment) {
        text += "#" + percentEncode(*fragment, CharacterSet::urlFragmentAllowed());
    }
    return text;
}

std::optional<Url> UrlComponents::url() const
{
    // a path after an authority must start with "/", and one without must not start with "//"
    const bool hasAuthority = host || user || port;
    // Without these checks host "h" with path "p" would write "//hp", and a path "//x" with no
    // authority would read back as an authority.
    if ((hasAuthority && !path.empty() && path.front() != '/') || (!hasAuthority && path.starts_with("//"))) {
        return std::nullopt;
    }
    return Url::parse(string());
}

} // namespace gantrix
