// Update feed entries and the choice of the update to offer, with version comparison.
#pragma once

#include <compare>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "GantrixKit/ReleaseDay.h"
#include "GantrixKit/Url.h"

namespace gantrix
{

/// One offer from an appcast.
struct AppcastEntry {
    std::string version;
    std::string displayVersion;
    std::optional<ReleaseDay> day;
    std::optional<Url> download;

    bool operator==(const AppcastEntry &) const = default;
};

/// The update to offer: an entry, or nothing newer than the running version.
struct UpdatePick {
    /// Offer this update.
    struct Offer {
        AppcastEntry entry;
        bool operator==(const Offer &) const = default;
    };
    /// No entry is newer than the running version.
    struct NothingNewer {
        bool operator==(const NothingNewer &) const = default;
    };

    std::variant<Offer, NothingNewer> value = NothingNewer{};

    /// The entry offered, when this is an offer.
    const AppcastEntry *offer() const;
    /// The case name: "offer" or "nothingNewer".
    std::string_view name() const;

    bool operator==(const UpdatePick &) const = default;
};

/// The choice of the update to offer.
namespace UpdateRules
{

/// Compares two version strings: less when the first is the lower version, greater when it is the higher one.
using VersionCompare = std::function<std::weak_ordering(std::string_view, std::string_view)>;

/// The newest entry whose version is higher than `current`, or `nothingNewer`.
UpdatePick pick(const std::vector<AppcastEntry> &entries, std::string_view current, const VersionCompare &compare);
/// The entry with the highest version, the earliest in the list among equals; absent for an empty list.
std::optional<AppcastEntry> newest(const std::vector<AppcastEntry> &entries, const VersionCompare &compare);

} // namespace UpdateRules

} // namespace gantrix
