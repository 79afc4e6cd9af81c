// Target: the JSON form of where a link opens.
#include "BrantleCore/Target.h"

#include <nlohmann/json.hpp>

#include "GantrixKit/Json.h"

namespace brantle
{

Target Target::fromJson(const nlohmann::json &json)
{
    namespace Json = gantrix::Json;
    Target target;
    target.app = Json::stringAt(json, "app");
    // the optional members are lenient: a wrong type reads as the default
    if (const auto *profile = Json::find(json, "profile"); profile != nullptr && profile->is_string()) {
        target.profile = profile->get<std::string>();
    }
    if (const auto *privateWindow = Json::find(json, "privateWindow");
        privateWindow != nullptr && privateWindow->is_boolean()) {
        target.privateWindow = privateWindow->get<bool>();
    }
    if (const auto *background = Json::find(json, "background"); background != nullptr && background->is_boolean()) {
        target.background = background->get<bool>();
    }
    return target;
}

nlohmann::json Target::toJson() const
{
    nlohmann::json json = {{"app", app}, {"privateWindow", privateWindow}, {"background", background}};
    if (profile) {
        json["profile"] = *profile;
    }
    return json;
}

} // namespace brantle
