// Reads the maker's keys from an application's information dictionary, ignoring placeholders.
#include "GantrixKit/OwnerConfig.h"

#include <nlohmann/json.hpp>

#include "GantrixKit/Bundle.h"

namespace gantrix
{
namespace
{

// This is matched as a case-sensitive substring, so "key-PLACEHOLDER-1" counts as absent too.
constexpr std::string_view placeholder = "PLACEHOLDER";
// Used for either product name when its keys are absent.
constexpr std::string_view unknownName = "?";

// Any absolute or relative URL text; the scheme is the caller's to test.
std::optional<Url> urlOf(const std::optional<std::string> &text)
{
    // Absent text stays absent, and text that does not parse also gives absent.
    return text ? Url::parse(*text) : std::nullopt;
}

} // namespace

OwnerConfig OwnerConfig::fromDictionary(const nlohmann::json &dictionary)
{
    OwnerConfig config;
    // An array, null or scalar leaves info empty, so every getter answers absent and product()
    // gives "?" for both names.
    if (!dictionary.is_object()) {
        return config;
    }
    for (const auto &[key, entry] : dictionary.items()) {
        // Numbers, booleans, arrays and nested objects are dropped, so such a key reads as
        // missing.
        if (entry.is_string()) {
            config.info.emplace(key, entry.get<std::string>());
        }
    }
    return config;
}

OwnerConfig OwnerConfig::main()
{
    return fromDictionary(Bundle::mainInfo());
}

OwnerConfig OwnerConfig::debugOverrides(const std::vector<std::string> & /*arguments*/, bool /*debug*/) const
{
    // The arguments and flag are ignored and the copy is identical.
    return *this;
}

std::optional<std::string> OwnerConfig::value(std::string_view key) const
{
    const auto it = info.find(key);
    // Text made only of spaces is neither empty nor a placeholder, so it is returned as it is.
    if (it == info.end() || it->second.empty() || it->second.find(placeholder) != std::string::npos) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::string> OwnerConfig::supportEmail() const
{
    return value("GXSupportEmail");
}

std::optional<Url> OwnerConfig::siteURL() const
{
    return urlOf(value("GXSiteURL"));
}

std::optional<Url> OwnerConfig::quibAppsURL() const
{
    return urlOf(value("GXQuibAppsURL"));
}

std::optional<Url> OwnerConfig::varibinURL() const
{
    return urlOf(value("GXVaribinURL"));
}

std::optional<ReleaseDay> OwnerConfig::releaseDay() const
{
    const auto text = value("GXReleaseDate");
    // A value that is present but not a valid ISO day also gives absent.
    return text ? ReleaseDay::fromIso(*text) : std::nullopt;
}

bool OwnerConfig::updatesConfigured() const
{
    // Both entries must pass the same missing, empty and placeholder test.
    return value(feedUrlKey).has_value() && value(publicKeyKey).has_value();
}

Product OwnerConfig::product() const
{
    // Each value_or is evaluated eagerly, so all three keys are looked up; a placeholder display
    // name falls through to the bundle name.
    return {
        value("CFBundleDisplayName").value_or(value("CFBundleName").value_or(std::string(unknownName))),
        value("GXQuibName").value_or(std::string(unknownName)),
    };
}

} // namespace gantrix
