// Destination: what a rule or decision does with a link, with its name, target and JSON form.
#include "BrantleCore/Destination.h"

#include <nlohmann/json.hpp>

#include "GantrixKit/Json.h"

namespace brantle
{

namespace
{

// Keys of the stored one-case object, which `fromJson` and `toJson` must agree on.
constexpr std::string_view openCase = "open";
constexpr std::string_view pickerCase = "picker";
constexpr std::string_view scriptCase = "script";
constexpr std::string_view nowhereCase = "nowhere";

// One name per variant alternative; a new case without an overload here stops `std::visit` from
// compiling.
struct CaseName {
    std::string_view operator()(const Destination::Open &) const { return openCase; }
    std::string_view operator()(const Destination::Picker &) const { return pickerCase; }
    std::string_view operator()(const Destination::Script &) const { return scriptCase; }
    std::string_view operator()(const Destination::Nowhere &) const { return nowhereCase; }
};

} // namespace

std::string_view Destination::name() const
{
    return std::visit(CaseName{}, value);
}

// Only Open carries a target, and the result is a copy of it.
std::optional<Target> Destination::target() const
{
    if (const auto *open = std::get_if<Open>(&value)) {
        return open->target;
    }
    return std::nullopt;
}

// Open decodes its payload as a Target and Script decodes it as a path string; after open, script
// and nowhere have been tested, the remaining listed name is picker.
Destination Destination::fromJson(const nlohmann::json &json)
{
    namespace Json = gantrix::Json;
    const Json::TaggedCase found = Json::readTaggedCase(json, {openCase, pickerCase, scriptCase, nowhereCase});
    if (found.name == openCase) {
        return Destination{Open{Json::decodeCaseValue(found, Target::fromJson)}};
    }
    if (found.name == scriptCase) {
        return Destination{Script{Json::decodeCaseValue(found, Json::asString)}};
    }
    if (found.name == nowhereCase) {
        return Destination{Nowhere{}};
    }
    return Destination{Picker{}};
}

// Only Open and Script carry a payload; Picker and Nowhere are written under their case name
// alone, through `name()`.
nlohmann::json Destination::toJson() const
{
    if (const auto *open = std::get_if<Open>(&value)) {
        return gantrix::Json::taggedCase(openCase, open->target.toJson());
    }
    if (const auto *script = std::get_if<Script>(&value)) {
        return gantrix::Json::taggedCase(scriptCase, script->path);
    }
    return gantrix::Json::taggedCase(name());
}

} // namespace brantle
