// WidgetState: what the desktop widget shows, as JSON and as the text written to its file.
#include "BrantleCore/WidgetState.h"

#include <nlohmann/json.hpp>

#include "GantrixKit/Json.h"

namespace brantle
{

WidgetState WidgetState::fromJson(const nlohmann::json &json)
{
    using namespace gantrix::Json;
    asObject(json);
    WidgetState state;
    state.paused = decode(json, "paused", asBool);
    state.isDefault = decode(json, "isDefault", asBool);
    state.fallback = decode(json, "fallback", asString);
    state.rules = decode(json, "rules", [](const nlohmann::json &value) {
        return asInt<std::int64_t>(value);
    });
    state.key = decode(json, "key", asString);
    return state;
}

nlohmann::json WidgetState::toJson() const
{
    return nlohmann::json{
        {"paused", paused},
        {"isDefault", isDefault},
        {"fallback", fallback},
        {"rules", rules},
        {"key", key},
    };
}

std::string WidgetState::encoded() const
{
    // throws nlohmann's type error for text that is not UTF-8
    return toJson().dump();
}

} // namespace brantle
