// DefaultStatus and SafetyNet: who handles web links now, and who takes a kind when nothing else can.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brantle
{

struct LinkKind;

/// Who handles http and https links now, and this application's own identifier.
struct DefaultStatus {
    /// The current handler of the http scheme, if any.
    std::optional<std::string> http;
    /// The current handler of the https scheme, if any.
    std::optional<std::string> https;
    /// This application's own bundle identifier.
    std::string selfID;

    /// True exactly when both handlers are present and are this application.
    bool isBrantle() const;
    /// The first of http, https that is present and is not this application.
    std::optional<std::string> other() const;

    bool operator==(const DefaultStatus &) const = default;
};

/// Which application takes a kind of link when nothing else can.
namespace SafetyNet
{

/// The previous handler when it is still a candidate, else the first candidate that is not this application,
/// else nothing. Every kind follows this rule, web links included.
[[nodiscard]] std::optional<std::string> pick(const LinkKind &kind,
    const std::optional<std::string> &previous,
    const std::vector<std::string> &candidates,
    std::string_view selfID);

} // namespace SafetyNet

} // namespace brantle
