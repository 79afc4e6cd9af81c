// Fallback: what a kind of link does when no rule decides: show the picker or open with an application.
#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "BrantleCore/Target.h"

namespace brantle
{

/// What a kind of link does when no rule decides: show the picker, or open with an application.
struct Fallback {
    bool showPicker = true;
    std::optional<Target> app;

    /// Reads {"showPicker", "app"?}: "showPicker" required; a present "app" that is no target fails the whole.
    static Fallback fromJson(const nlohmann::json &json);
    /// The stored form; "app" only when present.
    nlohmann::json toJson() const;

    bool operator==(const Fallback &) const = default;
};

} // namespace brantle
