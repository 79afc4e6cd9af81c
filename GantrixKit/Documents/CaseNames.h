// Helpers mapping enumeration cases to their stored names and back, also from JSON.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace gantrix::Documents
{

/// The case whose name is `text` (exact, case-sensitive); nothing for any other text. `names` is indexed by the
/// enumeration's values, which count from 0 in declared order.
template<class Enum, std::size_t N>
std::optional<Enum> caseNamed(const std::array<std::string_view, N> &names, std::string_view text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) {
            return static_cast<Enum>(i);
        }
    }
    return std::nullopt;
}

/// The name of `value` in `names`.
template<class Enum, std::size_t N>
std::string_view caseName(const std::array<std::string_view, N> &names, Enum value)
{
    return names.at(static_cast<std::size_t>(value));
}

/// The position in `names` of the JSON string `value`; throws DecodingError (typeMismatch for a non-string,
/// dataCorrupted naming `typeName` for an unknown text).
std::size_t
readCaseIndex(const nlohmann::json &value, std::span<const std::string_view> names, std::string_view typeName);

/// Reads a JSON string naming one of `names`; throws DecodingError as `readCaseIndex` does.
template<class Enum, std::size_t N>
Enum decodeCase(const nlohmann::json &value, const std::array<std::string_view, N> &names, std::string_view typeName)
{
    return static_cast<Enum>(readCaseIndex(value, names, typeName));
}

} // namespace gantrix::Documents
