// Target: where a link opens, an application with an optional profile, private window or background.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace brantle
{

/// Where a link opens: an application, optionally a profile, a private window, behind other windows.
struct Target {
    std::string app;
    std::optional<std::string> profile;
    bool privateWindow = false;
    bool background = false;

    /// Reads a target: "app" required; a missing or mistyped "profile", "privateWindow" or "background"
    /// gives its default. Throws gantrix::DecodingError.
    static Target fromJson(const nlohmann::json &json);
    /// The stored form; "profile" only when present.
    nlohmann::json toJson() const;

    bool operator==(const Target &) const = default;
};

} // namespace brantle
