// Reads the profiles listed in a Chromium-family "Local State" file, in the browser's order.
#include "BrantleCore/ChromiumProfiles.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "BrantleCore/Profiles.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/Text.h"

namespace brantle::ChromiumProfiles
{

namespace
{

// Key folder of the profile that `precedes` puts ahead of every other folder that "profiles_order"
// leaves unplaced.
constexpr std::string_view defaultFolder = "Default";

// Looks up a member that must itself be an object. A missing member or one of another type throws
// ProfileReadError(notAList), so `parse` gives no profiles at all unless both "profile" and
// "info_cache" are objects.
const nlohmann::json &objectMember(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object()) {
        throw ProfileReadError(ProfileError::notAList);
    }
    return *found;
}

// A missing "profiles_order", or one that is not an array, gives an empty order, and every listed
// profile then falls to the sorted rest.
std::vector<std::string> storedOrder(const nlohmann::json &profile)
{
    const auto order = profile.find("profiles_order");
    if (order == profile.end() || !order->is_array()) {
        return {};
    }
    std::vector<std::string> ids;
    for (const auto &entry : *order) {
        // a list holding anything but texts counts as absent
        if (!entry.is_string()) {
            return {};
        }
        ids.push_back(entry.get<std::string>());
    }
    return ids;
}

// The display name is "name" when it is a non-empty string, else the folder key; an entry
// {"name":""} under "Profile 2" yields "Profile 2".
std::string nameOf(const nlohmann::json &entry, const std::string &id)
{
    if (entry.is_object()) {
        const auto name = entry.find("name");
        if (name != entry.end() && name->is_string() && !name->get_ref<const std::string &>().empty()) {
            return name->get<std::string>();
        }
    }
    return id;
}

} // namespace

std::vector<Profile> parse(std::string_view bytes)
{
    // A document that is neither an object nor an array throws the same DecodingError as
    // unparseable bytes; an array passes this check but then throws notAList.
    const nlohmann::json document = gantrix::Json::parseJson(bytes);
    // the platform's reader takes only an object or an array at the top
    if (!document.is_object() && !document.is_array()) {
        throw gantrix::DecodingError::dataCorrupted("The given data was not valid JSON.");
    }
    if (!document.is_object()) {
        throw ProfileReadError(ProfileError::notAList);
    }
    const nlohmann::json &profile = objectMember(document, "profile");
    const nlohmann::json &infoCache = objectMember(profile, "info_cache");

    std::vector<std::string> candidates;
    for (const auto &[id, entry] : infoCache.items()) {
        if (id != "System Profile" && id != "Guest Profile") {
            candidates.push_back(id);
        }
    }
    // These views point into `candidates`, which is not changed again while the set is in use.
    const std::unordered_set<std::string_view> isCandidate(candidates.begin(), candidates.end());

    const std::vector<std::string> order = storedOrder(profile);
    const std::unordered_set<std::string_view> isPlaced(order.begin(), order.end());
    std::vector<std::string> ids;
    // Only ids that "info_cache" also lists keep their stored place, so a name that is in
    // "profiles_order" but not in the cache is dropped.
    std::copy_if(order.begin(), order.end(), std::back_inserter(ids), [&](const std::string &id) {
        return isCandidate.contains(id);
    });
    std::vector<std::string> rest;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(rest), [&](const std::string &id) {
        return !isPlaced.contains(id);
    });
    // Example: cache keys "Default", "Profile 10", "Profile 2" with order ["Profile 10"] give
    // ["Profile 10", "Default", "Profile 2"], the sort placing 2 before 10 as a file browser does.
    std::stable_sort(rest.begin(), rest.end(), [](const std::string &a, const std::string &b) {
        return precedes(a, b);
    });
    ids.insert(ids.end(), rest.begin(), rest.end());

    std::vector<Profile> profiles;
    profiles.reserve(ids.size());
    for (const auto &id : ids) {
        // `at` cannot throw here, because every id was taken from `infoCache`.
        profiles.push_back(Profile{id, nameOf(infoCache.at(id), id), true, false});
    }
    return profiles;
}

bool precedes(std::string_view a, std::string_view b)
{
    const bool aIsDefault = a == defaultFolder;
    const bool bIsDefault = b == defaultFolder;
    // When exactly one side is "Default", that side comes first; two "Default"s fall through to
    // the compare, which yields false for equal names.
    if (aIsDefault != bIsDefault) {
        return aIsDefault;
    }
    return gantrix::Text::localizedStandardCompare(a, b) < 0;
}

} // namespace brantle::ChromiumProfiles
