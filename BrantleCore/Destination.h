// Destination: what a rule or decision does with a link.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "BrantleCore/Target.h"

namespace brantle
{

/// What a rule or decision does with a link.
struct Destination {
    /// Open the link with a target.
    struct Open {
        Target target;
        bool operator==(const Open &) const = default;
    };
    /// Show the picker for the link.
    struct Picker {
        bool operator==(const Picker &) const = default;
    };
    /// Run a script file with the link as its first argument.
    struct Script {
        std::string path;
        bool operator==(const Script &) const = default;
    };
    /// Nothing opens the link.
    struct Nowhere {
        bool operator==(const Nowhere &) const = default;
    };

    std::variant<Open, Picker, Script, Nowhere> value = Picker{};

    /// The case name as stored ("open", "picker", "script", "nowhere").
    std::string_view name() const;
    /// The target of an open destination, nothing for the other cases.
    std::optional<Target> target() const;

    /// Reads the stored one-case object; throws gantrix::DecodingError when it cannot.
    static Destination fromJson(const nlohmann::json &json);
    /// The stored form: {"open":{"_0":target}}, {"script":{"_0":path}}, {"picker":{}} or {"nowhere":{}}.
    nlohmann::json toJson() const;

    bool operator==(const Destination &) const = default;
};

} // namespace brantle
