// Reads a stored enumeration case from a JSON string, with its DecodingError.
#include "GantrixKit/Documents/CaseNames.h"

#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/Json.h"

namespace gantrix::Documents
{

std::size_t
readCaseIndex(const nlohmann::json &value, std::span<const std::string_view> names, std::string_view typeName)
{
    const std::string text = Json::asString(value);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) {
            return i;
        }
    }
    throw DecodingError::dataCorrupted(
        fmt::format("Cannot initialize {} from invalid String value {}", typeName, text));
}

} // namespace gantrix::Documents
