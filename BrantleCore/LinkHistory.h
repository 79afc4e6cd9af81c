// LinkHistory: the in-memory list of the last links, newest first, with where each went and why.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrantleCore/Decision.h"
#include "BrantleCore/Source.h"
#include "GantrixKit/Date.h"
#include "GantrixKit/Uuid.h"

namespace brantle
{

/// The in-memory list of the last links, newest first, with where each went and why.
struct LinkHistory {
    /// One handled link.
    struct Entry {
        gantrix::Uuid id;
        gantrix::Date at{};
        std::string link;
        Source source;
        Decision decision;
        std::optional<gantrix::Uuid> rememberedRule;
        /// Why the picker closed without opening the link; none for a link that went somewhere.
        std::optional<std::string> notOpened;

        /// An entry with a fresh random identifier; `link` is the link as it arrived.
        Entry(gantrix::Date at,
            std::string link,
            Source source,
            Decision decision,
            std::optional<gantrix::Uuid> rememberedRule = std::nullopt);

        bool operator==(const Entry &) const = default;
    };

    /// The most entries the history holds.
    static constexpr std::size_t limit = 20;

    std::vector<Entry> entries;

    /// Puts the entry first and keeps the newest `limit`; with `keep` off empties the history instead.
    void add(Entry entry, bool keep);
    /// Empties the history.
    void clear();
    /// Marks the newest entry as the one a rule was remembered from; nothing when empty.
    void noteRemembered(const gantrix::Uuid &rule);
    /// The entry of `link` that still says the picker asks about it: the link's newest entry, when the picker was
    /// its destination and nothing has ended it yet; none otherwise.
    Entry *asking(std::string_view link);

    bool operator==(const LinkHistory &) const = default;
};

} // namespace brantle
