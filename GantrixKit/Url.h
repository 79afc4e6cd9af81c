// Url, a text-preserving URL value, with percent-encoding, query items and URL building.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gantrix
{

/// One item of a URL query: "k" has no value, "k=" an empty one. "+" is kept as it is, never read as a space.
struct QueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const QueryItem &) const = default;
};

/// A set of ASCII characters that percent-encoding leaves as they are; every other byte becomes "%XX".
class CharacterSet final
{
public:
    /// Letters, digits and "-._~".
    static CharacterSet unreserved();
    /// What may stand in a query unescaped (unreserved, "!$&'()*+,;=:@/?").
    static CharacterSet urlQueryAllowed();
    /// What may stand in one query item's name or value: the query set without "&", "=", "+" .
    static CharacterSet urlQueryItemAllowed();
    /// What may stand in a path unescaped (unreserved, "!$&'()*+,;=:@/").
    static CharacterSet urlPathAllowed();
    /// What may stand in a host unescaped (unreserved, "!$&'()*+,;=:[]").
    static CharacterSet urlHostAllowed();
    /// What may stand in the user part unescaped (unreserved, "!$&'()*+,;=").
    static CharacterSet urlUserAllowed();
    /// What may stand in a fragment unescaped (unreserved, "!$&'()*+,;=:@/?").
    static CharacterSet urlFragmentAllowed();
    /// Letters, digits and the ASCII characters of `extra`.
    static CharacterSet alphanumericsAnd(std::string_view extra);

    /// A copy without the ASCII characters of `characters`.
    CharacterSet removing(std::string_view characters) const;
    /// True when the byte is in the set (bytes from 0x80 never are).
    bool contains(unsigned char c) const { return c < 128 && ((m_bits[c / 64] >> (c % 64)) & 1U) != 0; }

private:
    std::array<std::uint64_t, 2> m_bits{};
};

/// Percent-encodes every byte of `text` (UTF-8) outside `allowed`, with upper-case hex digits.
std::string percentEncode(std::string_view text, const CharacterSet &allowed);

/// Decodes "%XX" escapes; nothing when an escape is malformed or the result is not valid UTF-8.
[[nodiscard]] std::optional<std::string> percentDecode(std::string_view text);

/// Joins percent-encoded items into query text ("a=1&b&c="), without encoding anything.
std::string joinQueryItems(const std::vector<QueryItem> &percentEncodedItems);

/// A URL value (RFC 3986 URI reference) that keeps its text exactly as given; components are read from that text.
///
/// Parsing is strict: text with spaces, non-ASCII characters or other bytes a URL may not hold is rejected.
/// Outside text that may hold them (links handed over by other programs) goes through `parseEncoding`, which
/// percent-encodes exactly those bytes first. Two values are equal when their texts are equal.
class Url final
{
public:
    /// The URL for `text`, or nothing when the text is not a valid URI reference.
    [[nodiscard]] static std::optional<Url> parse(std::string_view text);
    /// Like `parse`, after percent-encoding spaces, control and non-ASCII bytes, `"<>\^`{|}`, a "%" not followed
    /// by two hex digits, and every "#" after the first; text already valid is kept byte for byte.
    [[nodiscard]] static std::optional<Url> parseEncoding(std::string_view text);

    /// The text exactly as given.
    const std::string &absoluteString() const { return m_text; }
    /// The scheme as written (not lower-cased); "" when there is none.
    std::string scheme() const;
    /// True when the scheme, compared without regard to case, is "file".
    bool isFileUrl() const;
    /// The host, percent-decoded, IPv6 brackets removed; nothing when there is no authority or the host is empty.
    std::optional<std::string> host() const;
    /// The host as written (brackets removed); nothing as for `host`.
    std::optional<std::string> percentEncodedHost() const;
    /// The port number; nothing when none is written or it does not fit in 0..65535.
    std::optional<int> port() const;
    /// The user name of the authority ("user" in "user:pw@host"), percent-decoded; nothing when absent.
    std::optional<std::string> user() const;
    /// The path as written, percent-encoded ("" when empty); a trailing "/" is kept.
    std::string percentEncodedPath() const;
    /// The path percent-decoded; the written path when it holds a bad escape or decodes to invalid UTF-8.
    std::string path() const;
    /// The query text after "?" as written; "" for a URL ending in "?", nothing without "?".
    std::optional<std::string> query() const;
    /// The fragment text after "#" as written; nothing without "#".
    std::optional<std::string> fragment() const;
    /// The query split at "&" into items as written (name before the first "="); an empty query gives an empty
    /// list, no query gives nothing.
    std::optional<std::vector<QueryItem>> percentEncodedQueryItems() const;
    /// The same items percent-decoded; a part that does not decode is kept as written.
    std::optional<std::vector<QueryItem>> queryItems() const;
    /// The decoded path's last component, trailing "/" ignored; "/" for the root path, "" for an empty path.
    std::string lastPathComponent() const;
    /// The text after the last "." of `lastPathComponent()`; "" when it has no ".".
    std::string pathExtension() const;

    /// The same text with the query replaced (nothing removes the "?"); every other byte is kept. Nothing when
    /// the new text is not a valid URL.
    [[nodiscard]] std::optional<Url> withPercentEncodedQuery(const std::optional<std::string> &query) const;

    /// Same text.
    bool operator==(const Url &other) const { return m_text == other.m_text; }

private:
    struct Range {
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    std::string_view slice(const Range &range) const;

    std::string m_text;
    std::optional<Range> m_scheme;
    std::optional<Range> m_user;
    std::optional<Range> m_host;
    std::optional<Range> m_port;
    Range m_path;
    std::optional<Range> m_query;
    std::optional<Range> m_fragment;
};

/// Parts of a URL to be put together; each plain part is percent-encoded for its place.
struct UrlComponents {
    /// Written as given.
    std::optional<std::string> scheme;
    /// Plain user name (encoded with `urlUserAllowed`); needs a host.
    std::optional<std::string> user;
    /// Plain host (encoded with `urlHostAllowed`); an IPv6 address is given without brackets.
    std::optional<std::string> host;
    /// Written after ":" when set; needs a host.
    std::optional<int> port;
    /// Plain path (encoded with `urlPathAllowed`).
    std::string path;
    /// Query text written as given after "?".
    std::optional<std::string> percentEncodedQuery;
    /// Plain fragment (encoded with `urlFragmentAllowed`).
    std::optional<std::string> fragment;

    /// Sets `percentEncodedQuery` from plain items, encoding names and values with `urlQueryItemAllowed`.
    void setQueryItems(const std::vector<QueryItem> &items);
    /// The text of the parts put together.
    std::string string() const;
    /// The URL of `string()`, or nothing when it is not a valid URL (for example a path without "/" after a host).
    [[nodiscard]] std::optional<Url> url() const;

    bool operator==(const UrlComponents &) const = default;
};

} // namespace gantrix
