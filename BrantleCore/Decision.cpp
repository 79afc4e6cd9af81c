// The reasons a link went where it went, with their names and JSON form.
#include "BrantleCore/Decision.h"

#include <type_traits>

#include <nlohmann/json.hpp>

#include "GantrixKit/Json.h"

namespace brantle
{

namespace
{

constexpr std::string_view ruleCase = "rule";
constexpr std::string_view fallbackCase = "fallback";
constexpr std::string_view pausedCase = "paused";
constexpr std::string_view missingTargetCase = "missingTarget";
constexpr std::string_view bouncedCase = "bounced";
constexpr std::string_view pickedCase = "picked";

struct CaseName {
    std::string_view operator()(const Why::Rule &) const { return ruleCase; }
    std::string_view operator()(const Why::Fallback &) const { return fallbackCase; }
    std::string_view operator()(const Why::Paused &) const { return pausedCase; }
    std::string_view operator()(const Why::MissingTarget &) const { return missingTargetCase; }
    std::string_view operator()(const Why::Bounced &) const { return bouncedCase; }
    std::string_view operator()(const Why::Picked &) const { return pickedCase; }
};

} // namespace

std::string_view Why::name() const
{
    return std::visit(CaseName{}, value);
}

Why Why::fromJson(const nlohmann::json &json)
{
    namespace Json = gantrix::Json;
    const Json::TaggedCase found =
        Json::readTaggedCase(json, {ruleCase, fallbackCase, pausedCase, missingTargetCase, bouncedCase, pickedCase});
    if (found.name == ruleCase) {
        return Why{Rule{Json::decodeCaseValue(found, gantrix::Uuid::fromJson)}};
    }
    if (found.name == missingTargetCase) {
        return Why{MissingTarget{Json::decodeCaseValue(found, gantrix::Uuid::fromJson)}};
    }
    if (found.name == bouncedCase) {
        return Why{Bounced{Json::decodeCaseValue(found, Json::asString)}};
    }
    if (found.name == pausedCase) {
        return Why{Paused{}};
    }
    if (found.name == pickedCase) {
        return Why{Picked{}};
    }
    return Why{Fallback{}};
}

nlohmann::json Why::toJson() const
{
    namespace Json = gantrix::Json;
    if (const auto *rule = std::get_if<Rule>(&value)) {
        return Json::taggedCase(ruleCase, rule->id.toJson());
    }
    if (const auto *missing = std::get_if<MissingTarget>(&value)) {
        return Json::taggedCase(missingTargetCase, missing->id.toJson());
    }
    if (const auto *bounced = std::get_if<Bounced>(&value)) {
        return Json::taggedCase(bouncedCase, nlohmann::json(bounced->app));
    }
    return Json::taggedCase(name());
}

} // namespace brantle

std::size_t std::hash<brantle::Why>::operator()(const brantle::Why &why) const noexcept
{
    const auto payload = std::visit(
        [](const auto &reason) -> std::size_t {
            using Reason = std::decay_t<decltype(reason)>;
            if constexpr (std::is_same_v<Reason,
                              brantle::Why::Rule> || std::is_same_v<Reason, brantle::Why::MissingTarget>) {
                return std::hash<gantrix::Uuid>{}(reason.id);
            } else if constexpr (std::is_same_v<Reason, brantle::Why::Bounced>) {
                return std::hash<std::string>{}(reason.app);
            } else {
                return 0;
            }
        },
        why.value);
    return payload * 31 + why.value.index();
}
