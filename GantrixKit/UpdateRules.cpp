// Compares version strings and picks the newest update entry to offer.
#include "GantrixKit/UpdateRules.h"

namespace gantrix
{

const AppcastEntry *UpdatePick::offer() const
{
    const auto *offered = std::get_if<Offer>(&value);
    return offered ? &offered->entry : nullptr;
}

std::string_view UpdatePick::name() const
{
    return std::holds_alternative<Offer>(value) ? "offer" : "nothingNewer";
}

UpdatePick
UpdateRules::pick(const std::vector<AppcastEntry> &entries, std::string_view current, const VersionCompare &compare)
{
    std::vector<AppcastEntry> newer;
    for (const AppcastEntry &entry : entries) {
        if (compare(entry.version, current) > 0) {
            newer.push_back(entry);
        }
    }
    std::optional<AppcastEntry> best = newest(newer, compare);
    if (!best) {
        return {UpdatePick::NothingNewer{}};
    }
    return {UpdatePick::Offer{std::move(*best)}};
}

std::optional<AppcastEntry> UpdateRules::newest(const std::vector<AppcastEntry> &entries, const VersionCompare &compare)
{
    if (entries.empty()) {
        return std::nullopt;
    }
    const AppcastEntry *best = &entries.front();
    for (const AppcastEntry &entry : entries) {
        // only a strictly higher version replaces the best, so the earliest of equals stays
        if (compare(best->version, entry.version) < 0) {
            best = &entry;
        }
    }
    return *best;
}

} // namespace gantrix
