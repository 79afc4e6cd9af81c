// Fallback: what a kind of link does when no rule decides, and its JSON form.
#include "BrantleCore/Fallback.h"

#include <nlohmann/json.hpp>

#include "GantrixKit/Json.h"

namespace brantle
{

Fallback Fallback::fromJson(const nlohmann::json &json)
{
    namespace Json = gantrix::Json;
    Fallback fallback;
    fallback.showPicker = Json::boolAt(json, "showPicker");
    // a missing or null app is none; any other value must be a readable target
    fallback.app = Json::decodeIfPresent(json, "app", Target::fromJson);
    return fallback;
}

nlohmann::json Fallback::toJson() const
{
    nlohmann::json json = {{"showPicker", showPicker}};
    if (app) {
        json["app"] = app->toJson();
    }
    return json;
}

} // namespace brantle
