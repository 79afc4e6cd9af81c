// AppCatalog: the installed applications, which links each opens, their names and icons.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QIcon>

#include "Brantle/model/IconCache.h"
#include "BrantleCore/AppInfo.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/LinkKind.h"
#include "Platform/DesktopApp.h"

namespace gantrix
{
class Url;
}

namespace brantle
{

class ModelState;
struct DesktopServices;

/// The catalogue of installed applications: which ones open which links, which the router may open, their names and
/// icons. Belongs to the model, publishes the list through it and reads the desktop's registry.
class AppCatalog final
{
public:
    /// A catalogue publishing through `state` (the model, which owns it); empty until `refreshApps`.
    AppCatalog(ModelState &state, const DesktopServices &desktop);
    AppCatalog(const AppCatalog &) = delete;
    AppCatalog &operator=(const AppCatalog &) = delete;

    /// The link kinds offered: web, mail, tel, ssh, sftp, ftp, vnc, webcal, magnet.
    static const std::vector<LinkKind> &kindList();
    /// The icon of an application that cannot be found: a grey rounded square with a globe.
    static const QIcon &placeholderIcon();

    /// Lists the applications that open web links as the model's `apps`, then `refreshInstalled`.
    void refreshApps();
    /// The applications that open `url`, one per identifier, this application left out.
    std::vector<AppInfo> scanApps(const gantrix::Url &url, std::string_view selfID) const;
    /// Recomputes `installed` and `safetyNets` from the applications and the settings.
    void refreshInstalled();
    /// The applications that can open a link, in display order.
    std::vector<AppInfo> appsOpening(const gantrix::Url &url) const;
    /// What the picker offers for a link: the applications that open it and are still on disk, with the browsers'
    /// profiles for a web link.
    std::vector<Browsers::Choice> choicesFor(const gantrix::Url &link) const;
    /// The desktop file of the application with this identifier, or none.
    std::optional<std::string> appURL(std::string_view id) const;
    /// The application with this identifier as a hand-off starts it: the entry the list shows for it, else the
    /// desktop's own; none when it is not there (any more).
    std::optional<platform::DesktopApp> desktopApp(std::string_view id) const;
    /// The application's display name; the identifier when it cannot be found.
    std::string appName(std::string_view id) const;
    /// The installed application's display name, else a known browser's name, else the identifier.
    std::string nameOnDisk(std::string_view id) const;
    /// The identifier of the application named by `text` (an identifier or a display name), or none.
    std::optional<std::string> findApp(std::string_view text) const;
    /// The application's icon, else the placeholder; looked up once per change of the application list or theme.
    QIcon icon(std::string_view id) const;

    /// Bundle identifiers the router may open.
    const std::set<std::string> &installed() const { return m_installed; }
    /// Per link-kind raw value, the last-resort handler's bundle identifier.
    const std::map<std::string, std::string> &safetyNets() const { return m_safetyNets; }

private:
    std::optional<platform::DesktopApp> desktopAppOf(std::string_view id) const;
    std::vector<platform::DesktopApp> handlersOf(const gantrix::Url &url) const;
    QIcon lookUpIcon(std::string_view id) const;

    ModelState &m_model;
    const DesktopServices &m_desktop;
    std::set<std::string> m_installed;
    std::map<std::string, std::string> m_safetyNets;
    mutable IconCache m_icons;
};

} // namespace brantle
