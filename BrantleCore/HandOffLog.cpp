// HandOffLog: the short memory of recent hand-offs, used to notice a link sent straight back.
#include "BrantleCore/HandOffLog.h"

#include <algorithm>
#include <chrono>
#include <variant>

#include "BrantleCore/Decision.h"

namespace brantle
{

namespace
{

// compared in the clock's own ticks, so the window's ends are exact
constexpr auto windowLength =
    std::chrono::duration_cast<gantrix::Date::duration>(std::chrono::duration<double>(HandOffLog::window));

} // namespace

void HandOffLog::record(const Decision &decision, gantrix::Date now)
{
    const auto *open = std::get_if<Destination::Open>(&decision.destination.value);
    if (open == nullptr) {
        return;
    }
    // entries dated after now stay: only those too far in the past go
    std::erase_if(m_entries, [now](const Entry &entry) {
        return now - entry.at > windowLength;
    });
    m_entries.push_back(Entry{decision.url.absoluteString(), open->target.app, now});
    if (m_entries.size() > capacity) {
        m_entries.erase(m_entries.begin(), m_entries.end() - static_cast<std::ptrdiff_t>(capacity));
    }
}

std::optional<std::string> HandOffLog::bouncedFrom(std::string_view link, gantrix::Date now) const
{
    const auto found = std::find_if(m_entries.rbegin(), m_entries.rend(), [&](const Entry &entry) {
        const auto age = now - entry.at;
        return entry.link == link && age >= gantrix::Date::duration::zero() && age <= windowLength;
    });
    if (found == m_entries.rend()) {
        return std::nullopt;
    }
    return found->app;
}

} // namespace brantle
