// Installed applications and names: the model's picture of the applications that matter for routing.
#include "Brantle/model/AppCatalog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include "Brantle/model/DesktopServices.h"
#include "Brantle/model/FallbackChoice.h"
#include "Brantle/model/ModelState.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/Router.h"
#include "GantrixKit/Text.h"
#include "Platform/AppRegistry.h"

namespace brantle
{

namespace
{

// never contacted: it only asks which applications open https links
constexpr std::string_view httpsProbe = "https://example.com";

// the system's file names of applications end in ".app"; every occurrence goes, as there
std::string withoutAppEnding(std::string name)
{
    // Each ".app" is cut wherever it stands, not only at the end: "Foo.app.app" gives "Foo", and
    // "My.apple" gives "Myle". The search resumes at the erase point because the erase shifts the
    // rest of the name left onto it.
    for (std::size_t at = name.find(".app"); at != std::string::npos; at = name.find(".app", at)) {
        name.erase(at, 4);
    }
    return name;
}

// an identifier names a desktop file: outside text must not reach another folder through it
bool isSafeId(std::string_view id)
{
    // Rejects the empty id and any id with a slash, a NUL or "..". For example, "../x" and "a/b"
    // fail, while "firefox.desktop" passes.
    return !id.empty() && id.find('/') == std::string_view::npos && id.find('\0') == std::string_view::npos
        && id.find("..") == std::string_view::npos;
}

// The error_code overload turns a permission or I/O failure into false instead of throwing, so an
// unreadable path counts as missing.
bool fileExists(const std::string &path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    // Case folding rather than lowercasing, so names are compared without regard to case.
    return gantrix::Text::caseFolded(a) == gantrix::Text::caseFolded(b);
}

// paints the placeholder on demand, at any size, without needing a display until it is drawn
class PlaceholderEngine final : public QIconEngine
{
public:
    // Draws in a 64 by 64 design space scaled onto `rect`. For a 32 by 32 rect the scale is 0.5,
    // so the rounded square spans 2 to 30. The save and restore leave the caller's painter as it
    // was.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 64.0, rect.height() / 64.0);
        QColor grey = QColor::fromRgbF(0.55F, 0.55F, 0.55F, 0.35F);
        painter->setPen(Qt::NoPen);
        painter->setBrush(grey);
        painter->drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
        // a globe of 30 points, centred
        const QRectF globe(17, 17, 30, 30);
        painter->setPen(QPen(Qt::white, 2.0));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(globe);
        // The inner ellipse, 14 wide around the centre, is the meridian. The two lines are the
        // equator and the axis.
        painter->drawEllipse(QRectF(globe.center().x() - 7, globe.top(), 14, globe.height()));
        painter->drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
        painter->drawLine(QPointF(globe.center().x(), globe.top()), QPointF(globe.center().x(), globe.bottom()));
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Filled transparent first, so the corners outside the rounded square show nothing.
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    // The engine holds no state, so a fresh one is a full copy.
    QIconEngine *clone() const override { return new PlaceholderEngine; }
};

} // namespace

// Only references are kept: `state` and `desktop` must outlive the catalog.
AppCatalog::AppCatalog(ModelState &state, const DesktopServices &desktop)
    : m_model(state)
    , m_desktop(desktop)
{
}

const std::vector<LinkKind> &AppCatalog::kindList()
{
    // Built once on first use; the static's initialisation is thread-safe. Web and mail come
    // first, then the seven schemes in this fixed order, which is the order in which
    // refreshInstalled probes them.
    static const std::vector<LinkKind> kinds = [] {
        std::vector<LinkKind> list{LinkKind::web(), LinkKind::mail()};
        for (const char *scheme : {"tel", "ssh", "sftp", "ftp", "vnc", "webcal", "magnet"}) {
            list.push_back(LinkKind::fromScheme(scheme));
        }
        return list;
    }();
    return kinds;
}

const QIcon &AppCatalog::placeholderIcon()
{
    // One shared icon; the QIcon owns the engine it is given.
    static const QIcon icon(new PlaceholderEngine);
    return icon;
}

std::vector<platform::DesktopApp> AppCatalog::handlersOf(const gantrix::Url &url) const
{
    // A file link is asked about by its path; any other by its lowercased scheme, so "HTTPS:" and
    // "https:" get the same answer.
    if (url.isFileUrl()) {
        return m_desktop.registry.appsForFile(url.path());
    }
    return m_desktop.registry.appsForScheme(gantrix::Text::lowercased(url.scheme()));
}

std::optional<platform::DesktopApp> AppCatalog::desktopAppOf(std::string_view id) const
{
    // Every registry lookup by id passes through here, so an unsafe id simply finds nothing.
    if (!isSafeId(id)) {
        return std::nullopt;
    }
    return m_desktop.registry.appById(id);
}

void AppCatalog::refreshApps()
{
    // setApps must come first, since refreshInstalled reads the fresh list from the model.
    m_model.setApps(scanApps(*gantrix::Url::parse(httpsProbe), m_model.selfID()));
    refreshInstalled();
}

std::vector<AppInfo> AppCatalog::scanApps(const gantrix::Url &url, std::string_view selfID) const
{
    std::vector<AppInfo> copies;
    for (const platform::DesktopApp &app : handlersOf(url)) {
        // Entries without an id cannot be routed to and are skipped.
        if (app.id.empty()) {
            continue;
        }
        copies.push_back(AppInfo{app.id, withoutAppEnding(app.name), app.path});
    }
    // Each id is mapped to the path of the desktop's own copy, the first time the id is seen. An
    // id the registry does not resolve gets no entry.
    std::map<std::string, std::string> preferred;
    for (const AppInfo &copy : copies) {
        if (preferred.contains(copy.id)) {
            continue;
        }
        if (const auto app = desktopAppOf(copy.id)) {
            preferred.emplace(copy.id, app->path);
        }
    }
    return Browsers::list(copies, preferred, selfID);
}

void AppCatalog::refreshInstalled()
{
    // The candidates are the listed apps, one fixed identifier, rule targets, fallback apps and
    // previous handlers, in that order. Duplicates are allowed here; the set below keeps each id
    // once, drops the application itself and keeps only ids that appURL resolves.
    std::vector<std::string> candidates;
    for (const AppInfo &app : m_model.apps()) {
        candidates.push_back(app.id);
    }
    candidates.emplace_back("com.apple.Safari");
    for (const Rule &rule : m_model.settings().rules) {
        if (const auto target = rule.destination.target()) {
            candidates.push_back(target->app);
        }
    }
    for (const auto &[kind, fallback] : m_model.settings().fallbacks) {
        if (fallback.app) {
            candidates.push_back(fallback.app->app);
        }
    }
    for (const auto &[kind, handler] : m_model.settings().previousHandlers) {
        candidates.push_back(handler);
    }

    std::set<std::string> found;
    for (const std::string &id : candidates) {
        if (!found.contains(id) && !Router::isSelf(id, m_model.selfID()) && appURL(id)) {
            found.insert(id);
        }
    }

    // web follows the rule of every other kind here: the browser it had before, else the first other handler
    std::map<std::string, std::string> nets;
    for (const LinkKind &kind : kindList()) {
        const auto probe = kind.probeLink();
        if (!probe) {
            continue;
        }
        std::vector<std::string> handlers;
        for (const platform::DesktopApp &app : handlersOf(*probe)) {
            if (!app.id.empty()) {
                handlers.push_back(app.id);
            }
        }
        // previousHandlers is keyed by the kind's raw value. A kind without an entry passes
        // nullopt, so the pick falls to the other handlers.
        const auto previous = m_model.settings().previousHandlers.find(kind.rawValue);
        const auto pick = SafetyNet::pick(kind,
            previous == m_model.settings().previousHandlers.end() ? std::nullopt : std::optional(previous->second),
            handlers,
            m_model.selfID());
        if (pick) {
            nets[kind.rawValue] = *pick;
            // A picked handler joins the installed set even when it was not among the candidates.
            found.insert(*pick);
        }
    }
    // This runs only when no web net was picked above. Even then, the last resort is taken only if
    // appURL resolves it.
    if (!nets.contains(LinkKind::web().rawValue)) {
        // no other handler of web links: the desktop's own, else a browser of the published list, never one not here
        const auto desktop = m_desktop.registry.defaultForScheme("http");
        const auto last =
            Browsers::lastResort(desktop ? std::optional(desktop->id) : std::nullopt, m_model.apps(), m_model.selfID());
        if (last && appURL(*last)) {
            nets[LinkKind::web().rawValue] = *last;
            found.insert(*last);
        }
    }
    // Both members are replaced only at the end. If anything earlier throws, the previous sets
    // stay as they were.
    m_installed = std::move(found);
    m_safetyNets = std::move(nets);
}

std::vector<AppInfo> AppCatalog::appsOpening(const gantrix::Url &url) const
{
    // Web links use the stored list as the settings show it. Other kinds rescan the registry on
    // each call and drop stray copies.
    if (LinkKind::of(url) == LinkKind::web()) {
        return Browsers::visible(m_model.apps(), m_model.settings().browsers);
    }
    std::vector<AppInfo> apps = Browsers::ordered(scanApps(url, m_model.selfID()), m_model.settings().browsers);
    std::erase_if(apps, [](const AppInfo &app) {
        return Browsers::isStrayCopy(app.path);
    });
    return apps;
}

std::vector<Browsers::Choice> AppCatalog::choicesFor(const gantrix::Url &link) const
{
    std::vector<AppInfo> apps = appsOpening(link);
    // an application removed since the list was built is left out
    std::erase_if(apps, [](const AppInfo &app) {
        std::error_code error;
        return !std::filesystem::exists(app.path, error);
    });
    if (LinkKind::of(link) == LinkKind::web()) {
        return Browsers::choices(apps, m_model.settings().browsers);
    }
    // profiles belong to web links only
    return FallbackChoice::appChoices(apps);
}

std::optional<std::string> AppCatalog::appURL(std::string_view id) const
{
    // The listed copy's path wins over the registry's, since the list may hold another copy of the
    // same id.
    const auto listed = std::find_if(m_model.apps().begin(), m_model.apps().end(), [id](const AppInfo &app) {
        return app.id == id;
    });
    if (listed != m_model.apps().end()) {
        return listed->path;
    }
    if (const auto app = desktopAppOf(id)) {
        return app->path;
    }
    return std::nullopt;
}

std::optional<platform::DesktopApp> AppCatalog::desktopApp(std::string_view id) const
{
    const auto listed = std::find_if(m_model.apps().begin(), m_model.apps().end(), [id](const AppInfo &app) {
        return app.id == id;
    });
    // the list may show another copy of the application than the desktop's own
    if (listed != m_model.apps().end()) {
        // Looks up by path, so the entry returned describes the listed copy. If that path is not
        // known, there is no fallback to the id.
        return m_desktop.registry.appAtPath(listed->path);
    }
    return desktopAppOf(id);
}

std::string AppCatalog::appName(std::string_view id) const
{
    const auto listed = std::find_if(m_model.apps().begin(), m_model.apps().end(), [id](const AppInfo &app) {
        return app.id == id;
    });
    if (listed != m_model.apps().end()) {
        // Listed names already had ".app" removed in scanApps. The last resort returns the id
        // itself, so the result is empty only for an empty id.
        return listed->name;
    }
    if (const auto app = desktopAppOf(id)) {
        return withoutAppEnding(app->name);
    }
    return std::string(id);
}

std::string AppCatalog::nameOnDisk(std::string_view id) const
{
    // Ignores the model's list: first the registry's name, then the known-names table, then the
    // id.
    if (const auto app = desktopAppOf(id)) {
        return withoutAppEnding(app->name);
    }
    const auto &names = Browsers::knownNames();
    if (const auto known = names.find(id); known != names.end()) {
        return known->second;
    }
    return std::string(id);
}

std::optional<std::string> AppCatalog::findApp(std::string_view text) const
{
    // a NUL never names anything, and it would cut the text short further down
    if (text.empty() || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // an identifier of an installed application, as the desktop names it (a desktop-file name gives its alias)
    if (const auto app = desktopAppOf(text); app && !app->id.empty()) {
        return app->id;
    }
    // the text as an installed application's name: its display name or its desktop file's name
    std::string_view name = text;
    // The length must be over 4, so a bare ".app" stays as typed. For example, "Firefox.app" is
    // matched as "Firefox".
    if (name.size() > 4 && name.ends_with(".app")) {
        name.remove_suffix(4);
    }
    for (const platform::DesktopApp &app : m_desktop.registry.allApps()) {
        std::string fileName = app.desktopId;
        // For example, "firefox.desktop" is compared as "firefox". Both the display name and the
        // file name must match in exact case here.
        if (fileName.ends_with(".desktop")) {
            fileName.resize(fileName.size() - 8);
        }
        if (!app.id.empty() && (app.name == name || fileName == name)) {
            return app.id;
        }
    }
    // Only running applications are matched ignoring case, against the text as typed. The first
    // match ends the search, even one without an id, which yields nothing.
    for (const std::string &running : m_desktop.runningApps()) {
        const auto app = desktopAppOf(running);
        if (app && sameIgnoringCase(app->name, text)) {
            return app->id.empty() ? std::nullopt : std::optional(app->id);
        }
    }
    return std::nullopt;
}

QIcon AppCatalog::icon(std::string_view id) const
{
    // theme icons need the desktop's GUI application
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr) {
        return placeholderIcon();
    }
    // The lookup runs through the m_icons cache keyed by id, so lookUpIcon is the source of each
    // id's icon.
    return m_icons.icon(id, [this, id] {
        return lookUpIcon(id);
    });
}

QIcon AppCatalog::lookUpIcon(std::string_view id) const
{
    // An id the registry does not know may still be listed by the model; its path then finds the
    // entry.
    std::optional<platform::DesktopApp> app = desktopAppOf(id);
    if (!app) {
        if (const auto path = appURL(id)) {
            app = m_desktop.registry.appAtPath(*path);
        }
    }
    // The application's file must still exist. An absolute icon path must exist too; any other
    // icon name is looked up in the theme. A null result falls through to the placeholder.
    if (app && fileExists(app->path) && !app->icon.empty()) {
        const QString name = QString::fromStdString(app->icon);
        QIcon icon =
            app->icon.starts_with('/') ? (fileExists(app->icon) ? QIcon(name) : QIcon()) : QIcon::fromTheme(name);
        if (!icon.isNull()) {
            return icon;
        }
    }
    return placeholderIcon();
}

} // namespace brantle
