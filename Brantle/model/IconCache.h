// Application icons kept by identifier until the desktop's application list or the icon theme changes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <QIcon>
#include <QString>

namespace brantle
{

/// Icons by application identifier. A desktop entry and its theme icon are looked up once per change of the
/// application list (`version`) or of the icon theme, so a picker shown again draws icons it has already loaded.
class IconCache final
{
public:
    /// A cache dropped whenever `version()` answers a new value (the desktop's application list by default).
    explicit IconCache(std::function<std::uint64_t()> version = {});

    /// The icon kept for `id`, else the one `lookUp` gives, kept from now on.
    QIcon icon(std::string_view id, const std::function<QIcon()> &lookUp);

private:
    std::function<std::uint64_t()> m_version;
    std::map<std::string, QIcon, std::less<>> m_icons;
    std::uint64_t m_seenVersion = 0;
    QString m_seenTheme;
};

} // namespace brantle
