// Rewrite: a rule's link rewrite, a regular expression and its replacement template.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "GantrixKit/Url.h"

namespace brantle
{

/// A rule's link rewrite: a regular expression and its replacement template ("$1" for the first group).
struct Rewrite {
    std::string find;
    std::string replace;

    /// The link with every match of `find` replaced; the link unchanged when `find` is empty or does not compile,
    /// the match runs out of time, nothing changes, or the result is no link with a scheme.
    gantrix::Url apply(const gantrix::Url &link) const;
    /// True when `find` is not empty and compiles.
    bool isValid() const;

    /// Reads {"find","replace"}, both required strings; throws gantrix::DecodingError.
    static Rewrite fromJson(const nlohmann::json &json);
    /// The stored form {"find":..., "replace":...}.
    nlohmann::json toJson() const;

    bool operator==(const Rewrite &) const = default;
};

} // namespace brantle
