#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace brantle
{

/// One host condition of a rule: a host, and whether the hosts below it match too.
struct HostPattern {
    std::string host;
    bool subdomains = false;

    HostPattern() = default;
    /// A pattern with the host normalised.
    HostPattern(std::string_view host, bool subdomains);

    /// A pattern holding the host exactly as given (as stored), not normalised.
    [[nodiscard]] static HostPattern stored(std::string host, bool subdomains);
    /// The pattern for one host entry typed by the user, or nothing when the entry is no host.
    [[nodiscard]] static std::optional<HostPattern> parse(std::string_view typed);
    /// The pattern remembered for a clicked link's host: subdomains on, "www." dropped when a dot remains.
    [[nodiscard]] static HostPattern remembering(std::string_view host);

    /// Lower-cased, blanks and tabs trimmed from both ends, trailing dots removed.
    static std::string normalize(std::string_view text);
    /// True when the text holds a character other than a letter, mark, digit, "-" or ".".
    static bool hasBadCharacter(std::string_view text);

    /// True when `host` (already normalised) is this host or, with subdomains, below it; compared as stored.
    bool matches(std::string_view host) const;

    /// Reads {"host","subdomains"}, both required, the host kept as stored; throws gantrix::DecodingError.
    static HostPattern fromJson(const nlohmann::json &json);
    /// The stored form {"host":..., "subdomains":...}.
    nlohmann::json toJson() const;

    bool operator==(const HostPattern &) const = default;
};

} // namespace brantle
