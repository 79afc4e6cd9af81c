// Product names and OwnerConfig, the maker's keys in an application's information dictionary.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "GantrixKit/ReleaseDay.h"
#include "GantrixKit/Url.h"

namespace gantrix
{

/// The product's display names.
struct Product {
    std::string name;
    std::string quibName;

    bool operator==(const Product &) const = default;
};

/// The read-only view of the maker's keys in an application's information dictionary. A value that is missing,
/// empty or holds "PLACEHOLDER" anywhere counts as absent.
struct OwnerConfig {
    /// The information dictionary's key naming the address of the update feed.
    static constexpr std::string_view feedUrlKey = "GXUpdateFeedURL";
    /// The information dictionary's key holding the public key that signs the updates.
    static constexpr std::string_view publicKeyKey = "GXUpdatePublicKey";

    /// The dictionary's entries whose value is text.
    std::map<std::string, std::string, std::less<>> info;

    /// The settings of an information dictionary (a JSON object); entries that are not text are not kept.
    static OwnerConfig fromDictionary(const nlohmann::json &dictionary);
    /// The settings of the running application, from the main bundle's information; empty when it has none.
    static OwnerConfig main();
    /// The same settings, whatever the arguments.
    OwnerConfig debugOverrides(const std::vector<std::string> &arguments, bool debug) const;

    /// The entry for `key` exactly as stored (untrimmed); absent when missing, empty or a placeholder.
    std::optional<std::string> value(std::string_view key) const;
    /// The support mail address (`GXSupportEmail`).
    std::optional<std::string> supportEmail() const;
    /// The product's web site (`GXSiteURL`); absent when the text is no URL.
    std::optional<Url> siteURL() const;
    /// The suite catalog's address (`GXQuibAppsURL`); absent when the text is no URL.
    std::optional<Url> quibAppsURL() const;
    /// The page that offers all of the maker's applications (`GXVaribinURL`); absent when the text is no URL.
    std::optional<Url> varibinURL() const;
    /// The release day of this build (`GXReleaseDate`, "YYYY-MM-DD"); absent when it is no valid day.
    std::optional<ReleaseDay> releaseDay() const;
    /// True when both the update feed address and the public key are set.
    bool updatesConfigured() const;
    /// The product's names: display name, else bundle name, else "?"; suite name, else "?".
    Product product() const;

    bool operator==(const OwnerConfig &) const = default;
};

} // namespace gantrix
