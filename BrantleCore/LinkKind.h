// LinkKind: the kind of a link by its URL scheme.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace gantrix
{
class Url;
}

namespace brantle
{

/// The kind of a link, by its URL scheme; the raw value is always lower case.
struct LinkKind {
    std::string rawValue;

    /// The kind without a scheme (raw value "").
    LinkKind() = default;
    /// The kind whose raw value is `raw` lower-cased.
    explicit LinkKind(std::string_view raw);

    /// "web": the http and https schemes.
    static const LinkKind &web();
    /// "mail": the mailto scheme.
    static const LinkKind &mail();
    /// "file": the file scheme.
    static const LinkKind &file();

    /// web for http/https, mail for mailto, file for file, else the lower-cased scheme ("" included).
    [[nodiscard]] static LinkKind fromScheme(std::string_view scheme);
    /// The kind of a link's scheme ("" when it has none).
    [[nodiscard]] static LinkKind of(const gantrix::Url &url);

    /// The scheme whose default handler serves this kind: "http" for web, "mailto" for mail, none for file.
    std::optional<std::string> scheme() const;
    /// The link "<scheme>:x" by which the desktop is asked which applications open this kind; none for a kind
    /// without a scheme (file) or whose scheme makes no link.
    std::optional<gantrix::Url> probeLink() const;

    /// Reads the stored form, a JSON string, lower-casing it; throws gantrix::DecodingError otherwise.
    static LinkKind fromJson(const nlohmann::json &json);
    /// The stored form: the raw value as a JSON string.
    nlohmann::json toJson() const;

    auto operator<=>(const LinkKind &) const = default;
    bool operator==(const LinkKind &) const = default;
};

} // namespace brantle

/// Hashes a kind by its raw value.
template<>
struct std::hash<brantle::LinkKind> {
    std::size_t operator()(const brantle::LinkKind &kind) const noexcept
    {
        return std::hash<std::string>{}(kind.rawValue);
    }
};
