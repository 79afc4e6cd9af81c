// Decision and Why: the router's answer, the link to open, where it goes and why.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "BrantleCore/Destination.h"
#include "GantrixKit/Url.h"
#include "GantrixKit/Uuid.h"

namespace brantle
{

/// Why a link went where it went.
struct Why {
    /// The rule with this identifier matched and decided.
    struct Rule {
        gantrix::Uuid id;
        bool operator==(const Rule &) const = default;
    };
    /// No rule decided; the kind's fallback was used.
    struct Fallback {
        bool operator==(const Fallback &) const = default;
    };
    /// Routing is paused; the link went down the fallback chain.
    struct Paused {
        bool operator==(const Paused &) const = default;
    };
    /// The rule matched but its application is missing or is this application.
    struct MissingTarget {
        gantrix::Uuid id;
        bool operator==(const MissingTarget &) const = default;
    };
    /// The application with this bundle identifier sent the link straight back.
    struct Bounced {
        std::string app;
        bool operator==(const Bounced &) const = default;
    };
    /// The user chose in the picker.
    struct Picked {
        bool operator==(const Picked &) const = default;
    };
    /// The picker was still asking when it had to go; the link went down the fallback chain as if paused.
    struct Unanswered {
        enum class Cause {
            /// another link came before a choice
            nextLink,
            /// the program quit before a choice
            quit,
        };
        Cause cause = Cause::nextLink;
        bool operator==(const Unanswered &) const = default;
    };

    std::variant<Rule, Fallback, Paused, MissingTarget, Bounced, Picked, Unanswered> value = Fallback{};

    /// The case name ("rule", "fallback", "paused", "missingTarget", "bounced", "picked", "unanswered").
    std::string_view name() const;

    /// Reads the one-case object; throws gantrix::DecodingError when it cannot.
    static Why fromJson(const nlohmann::json &json);
    /// The one-case object: {"rule":{"_0":"<UUID>"}}, {"bounced":{"_0":id}}, {"unanswered":{"_0":"nextLink"}} or
    /// {"<case>":{}}.
    nlohmann::json toJson() const;

    bool operator==(const Why &) const = default;
};

/// The router's answer: the link to open, where it goes and why.
struct Decision {
    gantrix::Url url;
    Destination destination;
    Why why;

    bool operator==(const Decision &) const = default;
};

} // namespace brantle

/// Hashes a reason by its case and payload, consistent with equality.
template<>
struct std::hash<brantle::Why> {
    std::size_t operator()(const brantle::Why &why) const noexcept;
};
