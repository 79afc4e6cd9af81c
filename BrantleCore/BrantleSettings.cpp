// Reading and writing the settings record, its profiles and browser preferences as JSON.
#include "BrantleCore/BrantleSettings.h"

#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"
#include "GantrixKit/Json.h"

namespace brantle
{
namespace
{

using nlohmann::json;
namespace Json = gantrix::Json;

/// One lenient attempt at the member `key`: a missing, null or unreadable member leaves `field` as it was.
template<class T, class Read>
void readInto(const json &object, std::string_view key, T &field, Read &&read)
{
    // A member that is absent or null returns here before any decoding is tried, so the field
    // keeps whatever value it was constructed with.
    if (!Json::hasValue(object, key)) {
        return;
    }
    // The field is assigned only when the attempt yields a value; when it yields nothing, the
    // field stays exactly as it was.
    if (auto value = Json::attempt([&] {
            return Json::decode(object, key, read);
        })) {
        field = std::move(*value);
    }
}

// These are named lambdas so that one reader can be passed to readInto, decodeArray and decodeMap
// alike.
const auto readString = [](const json &value) {
    return Json::asString(value);
};
const auto readBool = [](const json &value) {
    return Json::asBool(value);
};

// Duplicates collapse and the set re-sorts, so a stored ["b","a","b"] reads back as {"a","b"}.
std::set<std::string> readStringSet(const json &value)
{
    const std::vector<std::string> items = Json::decodeArray(value, readString);
    return {items.begin(), items.end()};
}

// The abbreviated template takes any range of strings, so the order vector and both sets share one
// writer, and a set is written in its sorted order.
json stringArray(const auto &texts)
{
    json array = json::array();
    for (const std::string &text : texts) {
        array.push_back(text);
    }
    return array;
}

} // namespace

// The result of asObject is discarded because the call is kept only for its object check, which
// runs before any member is read.
Profile Profile::fromJson(const json &value)
{
    Json::asObject(value);
    return Profile{Json::stringAt(value, "id"),
        Json::stringAt(value, "name"),
        Json::boolAt(value, "found"),
        Json::boolAt(value, "hidden")};
}

json Profile::toJson() const
{
    // All four members are written, so fromJson finds every key it reads.
    return json::object({{"id", id}, {"name", name}, {"found", found}, {"hidden", hidden}});
}

BrowserPrefs BrowserPrefs::fromJson(const json &value)
{
    const json &object = Json::asObject(value);
    BrowserPrefs prefs;
    // The order list is kept as stored, duplicates included; only hidden and shown are turned into
    // sets.
    readInto(object, "order", prefs.order, [](const json &v) {
        return Json::decodeArray(v, readString);
    });
    readInto(object, "hidden", prefs.hidden, readStringSet);
    readInto(object, "shown", prefs.shown, readStringSet);
    // one bad profile or grant anywhere empties the whole map
    readInto(object, "profiles", prefs.profiles, [](const json &v) {
        return Json::decodeMap(v, [](const json &list) {
            return Json::decodeArray(list, Profile::fromJson);
        });
    });
    readInto(object, "folders", prefs.folders, [](const json &v) {
        return Json::decodeMap(v, [](const json &grant) {
            // Grants stay opaque bytes, and toJson turns them back into JSON with Json::fromData,
            // so a read followed by a write keeps them as they were.
            return Json::asData(grant);
        });
    });
    return prefs;
}

json BrowserPrefs::toJson() const
{
    json profileObject = json::object();
    for (const auto &[browser, list] : profiles) {
        json array = json::array();
        for (const Profile &profile : list) {
            array.push_back(profile.toJson());
        }
        profileObject[browser] = std::move(array);
    }
    json folderObject = json::object();
    for (const auto &[browser, grant] : folders) {
        folderObject[browser] = Json::fromData(grant);
    }
    // Empty members are still written, so a later read takes each of them as present rather than
    // leaving its default.
    return json::object({{"order", stringArray(order)},
        {"hidden", stringArray(hidden)},
        {"shown", stringArray(shown)},
        {"profiles", std::move(profileObject)},
        {"folders", std::move(folderObject)}});
}

const std::vector<Rule> &BrantleSettings::starterRules()
{
    // The static local is built once, on the first call; each default-constructed BrantleSettings
    // copies this vector through the default initializer of rules.
    static const std::vector<Rule> rules = [] {
        Rule rule;
        // A fixed literal is used rather than a fresh id, so every new record starts with a
        // starter rule that has the same id.
        rule.id = gantrix::Uuid::parse("6F1D1A6E-0000-4000-8000-000000000001").value();
        rule.on = true;
        rule.kind = LinkKind::web();
        rule.keys = Keys::option;
        rule.destination = Destination{Destination::Picker{}};
        return std::vector<Rule>{rule};
    }();
    return rules;
}

std::map<std::string, Fallback> BrantleSettings::defaultFallbacks()
{
    // Each call returns a new map, keyed by the raw value of LinkKind::web().
    return {{LinkKind::web().rawValue, Fallback{true, std::nullopt}}};
}

BrantleSettings BrantleSettings::fromJson(const json &value)
{
    const json &object = Json::asObject(value);
    // The settings start from their defaults, so for input such as {"paused": "yes"} paused stays
    // false and every other member keeps its default.
    BrantleSettings settings;
    readInto(object, "rules", settings.rules, [](const json &v) {
        // Lenient drops unreadable rules one at a time; only a "rules" value that is not an array
        // fails the attempt and keeps the starter rule, while a stored [] yields no rules at all.
        return Lenient<Rule>::fromJson(v).items;
    });
    readInto(object, "fallbacks", settings.fallbacks, [](const json &v) {
        // A decoded map replaces the default one entirely, so a stored map without a web entry
        // leaves no web fallback.
        return Json::decodeMap(v, Fallback::fromJson);
    });
    readInto(object, "paused", settings.paused, readBool);
    readInto(object, "cleanTracking", settings.cleanTracking, readBool);
    readInto(object, "keepHistory", settings.keepHistory, readBool);
    readInto(object, "browsers", settings.browsers, BrowserPrefs::fromJson);
    readInto(object, "clipboardShortcut", settings.clipboardShortcut, [](const json &v) {
        // The value is wrapped in an optional to match the field's type; a stored null counts as
        // missing, so the shortcut stays unset.
        return std::optional<gantrix::Shortcut>(gantrix::Shortcut::fromJson(v));
    });
    readInto(object, "previousHandlers", settings.previousHandlers, [](const json &v) {
        return Json::decodeMap(v, readString);
    });
    readInto(object, "showIcon", settings.showIcon, readBool);
    readInto(object, "onboarded", settings.onboarded, readBool);
    readInto(object, "noticeLostDefault", settings.noticeLostDefault, readBool);
    return settings;
}

json BrantleSettings::toJson() const
{
    json ruleArray = json::array();
    for (const Rule &rule : rules) {
        ruleArray.push_back(rule.toJson());
    }
    json fallbackObject = json::object();
    for (const auto &[kind, fallback] : fallbacks) {
        fallbackObject[kind] = fallback.toJson();
    }
    json handlerObject = json::object();
    for (const auto &[kind, bundleId] : previousHandlers) {
        handlerObject[kind] = bundleId;
    }
    json object = json::object({{"rules", std::move(ruleArray)},
        {"fallbacks", std::move(fallbackObject)},
        {"paused", paused},
        {"cleanTracking", cleanTracking},
        {"keepHistory", keepHistory},
        {"browsers", browsers.toJson()},
        {"previousHandlers", std::move(handlerObject)},
        {"showIcon", showIcon},
        {"onboarded", onboarded},
        {"noticeLostDefault", noticeLostDefault}});
    // An unset shortcut is left out rather than written as null, and reading the record back
    // leaves it unset again.
    if (clipboardShortcut) {
        object["clipboardShortcut"] = clipboardShortcut->toJson();
    }
    return object;
}

} // namespace brantle
