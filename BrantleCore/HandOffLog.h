// HandOffLog: the short memory of recent hand-offs, used to notice a link sent straight back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GantrixKit/Date.h"

namespace brantle
{

struct Decision;

/// The short memory of recent hand-offs to applications, used to notice a link sent straight back.
class HandOffLog
{
public:
    /// One link handed to one application.
    struct Entry {
        std::string link;
        std::string app;
        gantrix::Date at{};

        bool operator==(const Entry &) const = default;
    };

    /// How long a hand-off is remembered, in seconds.
    static constexpr double window = 10.0;
    /// The most entries the log keeps.
    static constexpr std::size_t capacity = 20;

    /// An empty log.
    HandOffLog() = default;

    /// Notes a hand-off of an open decision at `now`; other destinations leave the log as it is.
    void record(const Decision &decision, gantrix::Date now);
    /// The application the link was last handed to within the window before `now` (both ends included), if any.
    std::optional<std::string> bouncedFrom(std::string_view link, gantrix::Date now) const;

    /// The entries, oldest first (read only).
    const std::vector<Entry> &entries() const { return m_entries; }

    bool operator==(const HandOffLog &) const = default;

private:
    std::vector<Entry> m_entries;
};

} // namespace brantle
