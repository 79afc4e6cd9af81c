// HostPattern: one host condition of a rule, a host and whether the hosts below it match too.
#pragma once

#include <memory>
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

    /// The form hosts are compared in: ASCII text as it is, other text through IDNA (UTS #46) to its ASCII form,
    /// or as typed when IDNA refuses the name ("bücher.de" gives "xn--bcher-kva.de").
    static std::string comparable(std::string_view host);

    /// True when `host` (already normalised and `comparable`) is this host or, with subdomains, below it; the
    /// stored host is compared in its `comparable` form, ASCII text exactly as stored.
    bool matches(std::string_view host) const;

    /// True when both patterns name one site: the same subdomains flag and hosts equal in their `comparable` form
    /// ("bücher.de" and "xn--bcher-kva.de").
    bool sameSite(const HostPattern &other) const;

    /// Reads {"host","subdomains"}, both required, the host kept as stored; throws gantrix::DecodingError.
    static HostPattern fromJson(const nlohmann::json &json);
    /// The stored form {"host":..., "subdomains":...}.
    nlohmann::json toJson() const;

    /// Equal when host and subdomains are equal.
    bool operator==(const HostPattern &other) const { return host == other.host && subdomains == other.subdomains; }

private:
    /// The compared form of a host that is not ASCII and the host it was made from.
    struct Form {
        std::string ascii;
        std::string of;
    };
    // made once when the pattern is made, so matching stays as fast as for ASCII hosts; shared between copies
    // and absent for ASCII hosts, so a pattern stays small; a host changed afterwards is never compared in a
    // stale form
    std::shared_ptr<const Form> m_form;

    void keepForm();
};

} // namespace brantle
