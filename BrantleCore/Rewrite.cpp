// Rewrite: applying a rule's regular-expression rewrite to a link, and its JSON form.
#include "BrantleCore/Rewrite.h"

#include <nlohmann/json.hpp>

#include "GantrixKit/Json.h"
#include "GantrixKit/Regex.h"

namespace brantle
{

gantrix::Url Rewrite::apply(const gantrix::Url &link) const
{
    if (find.empty()) {
        return link;
    }
    const auto regex = gantrix::Regex::compile(find);
    if (!regex) {
        return link;
    }
    const std::string &text = link.absoluteString();
    // the pattern is the user's but the link is not: a run that times out leaves the link as it came
    const auto replaced = regex->replaceAll(text, replace);
    if (!replaced || *replaced == text) {
        return link;
    }
    auto rewritten = gantrix::Url::parse(*replaced);
    if (!rewritten || rewritten->scheme().empty()) {
        return link;
    }
    return std::move(*rewritten);
}

bool Rewrite::isValid() const
{
    return !find.empty() && gantrix::Regex::compile(find).has_value();
}

Rewrite Rewrite::fromJson(const nlohmann::json &json)
{
    return Rewrite{gantrix::Json::stringAt(json, "find"), gantrix::Json::stringAt(json, "replace")};
}

nlohmann::json Rewrite::toJson() const
{
    return {{"find", find}, {"replace", replace}};
}

} // namespace brantle
