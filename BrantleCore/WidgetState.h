// WidgetState: what the desktop widget shows, shared with it through a file.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace brantle
{

/// What the desktop widget shows, shared with it through a file in the maker's group folder.
struct WidgetState {
    /// Routing is paused.
    bool paused = false;
    /// The program handles both http and https.
    bool isDefault = false;
    /// The display name of the application that takes web links no rule claims.
    std::string fallback;
    /// How many rules are on.
    std::int64_t rules = 0;
    /// The key the widget's pause and resume links must carry.
    std::string key;

    /// Reads the five keys "paused", "isDefault", "fallback", "rules" and "key", all required with their types
    /// (other keys are ignored); throws gantrix::DecodingError otherwise.
    static WidgetState fromJson(const nlohmann::json &json);
    /// The object with exactly the five keys.
    nlohmann::json toJson() const;
    /// The file's text: the object, compact.
    std::string encoded() const;

    bool operator==(const WidgetState &) const = default;
};

} // namespace brantle
