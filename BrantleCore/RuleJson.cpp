// Reading and writing a Rule as JSON; an unreadable condition switches the rule off.
#include <nlohmann/json.hpp>

#include "BrantleCore/Rule.h"
#include "GantrixKit/Json.h"

namespace brantle
{

namespace
{

namespace Json = gantrix::Json;

// A condition read on its own: missing gives the empty value; present but unreadable (null included) gives the
// empty value and switches the rule off.
template<class Read>
auto readCondition(const nlohmann::json &object, std::string_view key, bool &on, Read &&read)
    -> std::decay_t<decltype(read(object))>
{
    // A missing key is not an error: the rule stays as it is and only an empty condition is read.
    const nlohmann::json *value = Json::find(object, key);
    if (value == nullptr) {
        return {};
    }
    // The read runs inside Json::attempt, whose result is tested and then dereferenced, so a throw
    // from `read` leaves it empty and is not passed on.
    if (auto result = Json::attempt([&] {
            return read(*value);
        })) {
        return std::move(*result);
    }
    // `on` is only ever cleared here, never set back, so one unreadable condition turns the rule
    // off even when the others read cleanly.
    on = false;
    return {};
}

// Each item's own toJson, in list order; an empty list gives an empty array rather than null.
template<class T>
nlohmann::json writeList(const std::vector<T> &items)
{
    nlohmann::json array = nlohmann::json::array();
    for (const T &item : items) {
        array.push_back(item.toJson());
    }
    return array;
}

} // namespace

Rule Rule::fromJson(const nlohmann::json &json)
{
    const nlohmann::json &object = Json::asObject(json);
    Rule rule;
    // A missing or unreadable id gets a fresh random one, so reading the same damaged JSON twice
    // gives two rules with different ids.
    const auto id = Json::attempt([&] {
        return Json::decode(object, "id", gantrix::Uuid::fromJson);
    });
    rule.id = id ? *id : gantrix::Uuid::random();
    // A missing or non-boolean "on" counts as switched on.
    rule.on = Json::attempt([&] {
        return Json::boolAt(object, "on");
    }).value_or(true);
    // "kind" and "destination" are not wrapped in attempt, so if either fails to read, the
    // exception leaves fromJson and no rule is made.
    rule.kind = Json::decode(object, "kind", LinkKind::fromJson);

    // Each condition read can only clear this local copy, and the result is written back after all
    // six. For example, a stored rule with "on": true and "paths": "x" gets empty paths, its other
    // conditions read as usual, and it ends switched off.
    bool on = rule.on;
    rule.hosts = readCondition(object, "hosts", on, [](const nlohmann::json &value) {
        return Json::decodeArray(value, HostPattern::fromJson);
    });
    rule.paths = readCondition(object, "paths", on, [](const nlohmann::json &value) {
        return Json::decodeArray(value, Json::asString);
    });
    rule.contains = readCondition(object, "contains", on, Json::asString);
    rule.sources = readCondition(object, "sources", on, [](const nlohmann::json &value) {
        return Json::decodeArray(value, Source::fromJson);
    });
    rule.keys = readCondition(object, "keys", on, Keys::fromJson);
    rule.fileTypes = readCondition(object, "fileTypes", on, [](const nlohmann::json &value) {
        return Json::decodeArray(value, Json::asString);
    });
    rule.on = on;

    // an unreadable rewrite or preset is dropped; the rule stays as it was
    rule.rewrite = Json::attempt([&] {
        return Json::decodeIfPresent(object, "rewrite", Rewrite::fromJson);
    }).value_or(std::nullopt);
    rule.destination = Json::decode(object, "destination", Destination::fromJson);
    rule.preset = Json::attempt([&] {
        return Json::optionalStringAt(object, "preset");
    }).value_or(std::nullopt);
    return rule;
}

nlohmann::json Rule::toJson() const
{
    // Every condition is written even when empty, so reading the output back never switches the
    // rule off for a missing key.
    nlohmann::json json = {
        {"id", id.toJson()},
        {"on", on},
        {"kind", kind.toJson()},
        {"hosts", writeList(hosts)},
        {"paths", paths},
        {"contains", contains},
        {"sources", writeList(sources)},
        {"keys", keys.toJson()},
        {"fileTypes", fileTypes},
        {"destination", destination.toJson()},
    };
    // "rewrite" and "preset" are left out when absent, which fromJson reads back as nothing.
    if (rewrite) {
        json["rewrite"] = rewrite->toJson();
    }
    if (preset) {
        json["preset"] = *preset;
    }
    return json;
}

} // namespace brantle
