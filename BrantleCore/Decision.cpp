// The reasons a link went where it went, with their names and JSON form.
#include "BrantleCore/Decision.h"

#include <array>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "GantrixKit/Json.h"

namespace brantle
{

namespace
{

// These texts are the keys of the stored one-case objects, so renaming one stops data already
// written from being read back.
constexpr std::string_view ruleCase = "rule";
constexpr std::string_view fallbackCase = "fallback";
constexpr std::string_view pausedCase = "paused";
constexpr std::string_view missingTargetCase = "missingTarget";
constexpr std::string_view bouncedCase = "bounced";
constexpr std::string_view pickedCase = "picked";
constexpr std::string_view unansweredCase = "unanswered";
// in the order of Why::Unanswered::Cause
constexpr std::array<std::string_view, 2> causeNames{"nextLink", "quit"};

// The cause is the index of the text in `causeNames`, so "quit" at index 1 becomes Cause::quit;
// this holds only while the array keeps the enum's order. Any other text throws a DecodingError.
Why::Unanswered::Cause causeFromJson(const nlohmann::json &json)
{
    const std::string text = gantrix::Json::asString(json);
    for (std::size_t i = 0; i < causeNames.size(); ++i) {
        if (causeNames[i] == text) {
            return static_cast<Why::Unanswered::Cause>(i);
        }
    }
    throw gantrix::DecodingError::dataCorrupted("Cannot initialize Cause from invalid String value " + text);
}

// Gives one overload per alternative of the variant, so `std::visit` fails to compile if a case is
// added to Why without a name here.
struct CaseName {
    std::string_view operator()(const Why::Rule &) const { return ruleCase; }
    std::string_view operator()(const Why::Fallback &) const { return fallbackCase; }
    std::string_view operator()(const Why::Paused &) const { return pausedCase; }
    std::string_view operator()(const Why::MissingTarget &) const { return missingTargetCase; }
    std::string_view operator()(const Why::Bounced &) const { return bouncedCase; }
    std::string_view operator()(const Why::Picked &) const { return pickedCase; }
    std::string_view operator()(const Why::Unanswered &) const { return unansweredCase; }
};

} // namespace

std::string_view Why::name() const
{
    return std::visit(CaseName{}, value);
}

// `readTaggedCase` is given all seven names. The cases with a payload decode it through the
// matching reader, a UUID for rule and missingTarget, a string for bounced and a cause for
// unanswered, and the empty cases build their structs.
Why Why::fromJson(const nlohmann::json &json)
{
    namespace Json = gantrix::Json;
    const Json::TaggedCase found = Json::readTaggedCase(json,
        {ruleCase, fallbackCase, pausedCase, missingTargetCase, bouncedCase, pickedCase, unansweredCase});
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
    if (found.name == unansweredCase) {
        return Why{Unanswered{Json::decodeCaseValue(found, causeFromJson)}};
    }
    // Reached only after the other six names have been tested, which leaves fallback.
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
    if (const auto *unanswered = std::get_if<Unanswered>(&value)) {
        // The enum value indexes `causeNames`; `at` throws std::out_of_range if the value lies
        // outside the array.
        return Json::taggedCase(unansweredCase,
            nlohmann::json(causeNames.at(static_cast<std::size_t>(unanswered->cause))));
    }
    // Fallback, paused and picked carry no payload and are written under their case name alone.
    return Json::taggedCase(name());
}

} // namespace brantle

// Hashes the payload, multiplies it by 31 and adds the variant index, so equal reasons always give
// equal hashes and empty cases still differ: Paused gives 0*31+2 = 2, Picked gives 0*31+5 = 5.
std::size_t std::hash<brantle::Why>::operator()(const brantle::Why &why) const noexcept
{
    const auto payload = std::visit(
        [](const auto &reason) -> std::size_t {
            using Reason = std::decay_t<decltype(reason)>;
            // Rule and MissingTarget hash the same UUID the same way; only the added index tells
            // the two apart.
            if constexpr (std::is_same_v<Reason,
                              brantle::Why::Rule> || std::is_same_v<Reason, brantle::Why::MissingTarget>) {
                return std::hash<gantrix::Uuid>{}(reason.id);
            } else if constexpr (std::is_same_v<Reason, brantle::Why::Bounced>) {
                return std::hash<std::string>{}(reason.app);
            } else if constexpr (std::is_same_v<Reason, brantle::Why::Unanswered>) {
                return static_cast<std::size_t>(reason.cause);
            } else {
                return 0;
            }
        },
        why.value);
    return payload * 31 + why.value.index();
}
