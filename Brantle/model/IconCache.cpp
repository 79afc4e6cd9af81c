// Application icons kept by identifier until the desktop's application list or the icon theme changes.
#include "Brantle/model/IconCache.h"

#include <utility>

#include <QStringList>

#include "GantrixUI/foundation/Symbol.h"
#include "Platform/ProcessIdentity.h"

namespace brantle
{

namespace
{

// what decides which file a theme icon comes from
QString themeKey()
{
    return QIcon::themeName() + QLatin1Char('\n') + QIcon::fallbackThemeName() + QLatin1Char('\n')
        + QIcon::themeSearchPaths().join(QLatin1Char(':'));
}

} // namespace

IconCache::IconCache(std::function<std::uint64_t()> version)
    : m_version(version ? std::move(version) : platform::appListVersion)
{
}

QIcon IconCache::icon(std::string_view id, const std::function<QIcon()> &lookUp)
{
    const std::uint64_t version = m_version();
    gantrix::Symbol::useIconTheme();
    QString theme = themeKey();
    if (version != m_seenVersion || theme != m_seenTheme) {
        m_icons.clear();
        m_seenVersion = version;
        m_seenTheme = std::move(theme);
    }
    if (const auto kept = m_icons.find(id); kept != m_icons.end()) {
        return kept->second;
    }
    QIcon found = lookUp();
    m_icons.emplace(std::string(id), found);
    return found;
}

} // namespace brantle
