// LinkHistory: the in-memory list of the last links, newest first, with where each went and why.
#include "BrantleCore/LinkHistory.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <variant>

namespace brantle
{

// Each entry gets a fresh random identifier, and the defaulted equality compares it too, so two
// entries for the same link and time still differ; notOpened starts empty.
LinkHistory::Entry::Entry(gantrix::Date at,
    std::string link,
    Source source,
    Decision decision,
    std::optional<gantrix::Uuid> rememberedRule)
    : id(gantrix::Uuid::random())
    , at(at)
    , link(std::move(link))
    , source(std::move(source))
    , decision(std::move(decision))
    , rememberedRule(std::move(rememberedRule))
{
}

void LinkHistory::add(Entry entry, bool keep)
{
    // With keeping off, the new entry is dropped and every older entry is removed as well.
    if (!keep) {
        entries.clear();
        return;
    }
    // Inserting at the front keeps newest first; the 21st insert leaves 21 entries, and the erase
    // then drops the last one, the oldest.
    entries.insert(entries.begin(), std::move(entry));
    if (entries.size() > limit) {
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(limit), entries.end());
    }
}

void LinkHistory::clear()
{
    entries.clear();
}

void LinkHistory::noteRemembered(const gantrix::Uuid &rule)
{
    if (!entries.empty()) {
        // Only the front entry, the one most recently added, is marked.
        entries.front().rememberedRule = rule;
    }
}

LinkHistory::Entry *LinkHistory::asking(std::string_view link)
{
    // Because the list is newest first, the first match is the link's newest entry; older entries
    // of the same link are never considered.
    const auto newest = std::find_if(entries.begin(), entries.end(), [link](const Entry &entry) {
        return entry.link == link;
    });
    // The returned pointer points into the vector, so a later add or clear invalidates it.
    if (newest == entries.end() || newest->notOpened
        || !std::holds_alternative<Destination::Picker>(newest->decision.destination.value)) {
        return nullptr;
    }
    return &*newest;
}

} // namespace brantle
