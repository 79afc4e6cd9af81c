// Strips tracking parameters such as utm_ tags and click identifiers from a link's query.
#include "GantrixKit/LinkCleaner.h"

#include <algorithm>
#include <unordered_set>

#include "GantrixKit/Text.h"

namespace gantrix::LinkCleaner
{

namespace
{

constexpr std::string_view trackingPrefix = "utm_";

const std::unordered_set<std::string_view> &nameSet()
{
    static const std::unordered_set<std::string_view> set(names.begin(), names.end());
    return set;
}

} // namespace

bool isTracking(std::string_view name)
{
    const std::string lower = Text::lowercased(name);
    return lower.starts_with(trackingPrefix) || nameSet().contains(lower);
}

Url clean(const Url &url)
{
    auto items = url.percentEncodedQueryItems();
    if (!items || items->empty()) {
        return url;
    }
    std::vector<QueryItem> kept;
    kept.reserve(items->size());
    for (QueryItem &item : *items) {
        if (!isTracking(item.name)) {
            kept.push_back(std::move(item));
        }
    }
    // a link without tracking parameters comes back as it came, never rebuilt
    if (kept.size() == items->size()) {
        return url;
    }
    // kept items are joined as written, so their encoding and form ("a", "a=") stay
    const std::optional<std::string> query = kept.empty() ? std::nullopt : std::optional(joinQueryItems(kept));
    return url.withPercentEncodedQuery(query).value_or(url);
}

std::size_t trackingCount(const Url &url)
{
    const auto items = url.percentEncodedQueryItems();
    if (!items) {
        return 0;
    }
    return static_cast<std::size_t>(std::count_if(items->begin(), items->end(), [](const QueryItem &item) {
        return isTracking(item.name);
    }));
}

} // namespace gantrix::LinkCleaner
