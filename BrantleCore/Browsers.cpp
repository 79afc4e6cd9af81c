// The known-browser table and the functions over installed browsers and picker choices.
#include "BrantleCore/Browsers.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/Router.h"
#include "BrantleCore/WordsSentences.h"
#include "GantrixKit/Text.h"

namespace brantle::Browsers
{

namespace
{

// Among applications that the user has not placed, ordered puts the one with this id first.
constexpr std::string_view safariID = "com.apple.Safari";
// current Firefox releases create their folder here on a fresh home
constexpr std::string_view newerFirefoxFolder = ".config/mozilla/firefox";

KnownBrowser row(BrowserFamily family, std::optional<std::string> dataFolder, std::optional<std::string> privateFlag)
{
    return KnownBrowser{family, std::move(dataFolder), std::move(privateFlag)};
}

// The path is split on '/' and empty pieces are dropped, so "/a//b/" gives {"a","b"}; start moves
// past each separator and the loop stops once it passes the end.
std::vector<std::string_view> pieces(std::string_view path)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            result.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

// the part of a desktop file's path below its applications folder; the whole path elsewhere
std::string_view belowApplicationsFolder(std::string_view path)
{
    constexpr std::string_view folder = "/applications/";
    const std::size_t at = path.find(folder);
    if (at == std::string_view::npos) {
        return path;
    }
    // The slash that ends the folder is kept, so "/home/u/.local/share/applications/b.desktop"
    // becomes "/b.desktop" and the hidden ".local" is no longer judged; only the first
    // "/applications/" counts.
    return path.substr(at + folder.size() - 1);
}

// the application itself, then each of its stored profiles that is not hidden
void appendChoices(const AppInfo &app, const BrowserPrefs &prefs, std::vector<Choice> &choices)
{
    // The bare application comes first, with no profile, and its name serves as both title and
    // appName.
    choices.push_back(Choice{Target{app.id, std::nullopt, false, false}, app.name, app.name});
    const auto stored = prefs.profiles.find(app.id);
    if (stored == prefs.profiles.end()) {
        return;
    }
    // Stored profiles follow in their stored order, and hidden ones are skipped.
    for (const auto &profile : stored->second) {
        if (!profile.hidden) {
            choices.push_back(Choice{Target{app.id, profile.id, false, false}, profile.name, app.name});
        }
    }
}

} // namespace

std::string Choice::id() const
{
    // The id is the application id and the profile joined by '|', so app "a" with profile "p"
    // gives "a|p" and the bare app gives "a|".
    return target.app + "|" + target.profile.value_or("");
}

std::string Choice::label() const
{
    // Only profile choices go through Words::profileOf; the bare application shows its title as it
    // is.
    if (target.profile) {
        return Words::profileOf(title, appName);
    }
    return title;
}

const std::map<std::string, KnownBrowser, std::less<>> &known()
{
    using enum BrowserFamily;
    // The table is built once; std::less<> lets the lookups below take a string_view without
    // building a std::string, and a row without a data folder means no profile files are read for
    // that browser.
    static const std::map<std::string, KnownBrowser, std::less<>> table{
        {"com.google.Chrome", row(chromium, ".config/google-chrome", std::nullopt)},
        {"com.google.Chrome.beta", row(chromium, ".config/google-chrome-beta", std::nullopt)},
        {"com.google.Chrome.dev", row(chromium, ".config/google-chrome-unstable", std::nullopt)},
        {"com.google.Chrome.canary", row(chromium, ".config/google-chrome-canary", std::nullopt)},
        {"org.chromium.Chromium", row(chromium, ".config/chromium", std::nullopt)},
        {"com.microsoft.edgemac", row(chromium, ".config/microsoft-edge", "--inprivate")},
        {"com.microsoft.edgemac.Beta", row(chromium, ".config/microsoft-edge-beta", "--inprivate")},
        {"com.microsoft.edgemac.Dev", row(chromium, ".config/microsoft-edge-dev", "--inprivate")},
        {"com.microsoft.edgemac.Canary", row(chromium, ".config/microsoft-edge-canary", "--inprivate")},
        {"com.brave.Browser", row(chromium, ".config/BraveSoftware/Brave-Browser", std::nullopt)},
        {"com.brave.Browser.beta", row(chromium, ".config/BraveSoftware/Brave-Browser-Beta", std::nullopt)},
        {"com.brave.Browser.nightly", row(chromium, ".config/BraveSoftware/Brave-Browser-Nightly", std::nullopt)},
        {"com.vivaldi.Vivaldi", row(chromium, ".config/vivaldi", std::nullopt)},
        {"company.thebrowser.Browser", row(chromium, ".config/Arc/User Data", std::nullopt)},
        {"com.operasoftware.Opera", row(chromium, std::nullopt, "--private")},
        {"org.mozilla.firefox", row(firefox, ".mozilla/firefox", "-private-window")},
        {"org.mozilla.firefoxdeveloperedition", row(firefox, ".mozilla/firefox", "-private-window")},
        {"org.mozilla.nightly", row(firefox, ".mozilla/firefox", "-private-window")},
        {"com.apple.Safari", row(safari, std::nullopt, std::nullopt)},
        {"com.apple.SafariTechnologyPreview", row(safari, std::nullopt, std::nullopt)},
    };
    return table;
}

const std::map<std::string, std::string, std::less<>> &knownNames()
{
    // Display names are keyed by id and cover only some rows of known().
    static const std::map<std::string, std::string, std::less<>> names{
        {"com.google.Chrome", "Google Chrome"},
        {"org.mozilla.firefox", "Firefox"},
        {"com.brave.Browser", "Brave Browser"},
        {"com.microsoft.edgemac", "Microsoft Edge"},
        {"com.vivaldi.Vivaldi", "Vivaldi"},
        {"company.thebrowser.Browser", "Arc"},
        {"com.operasoftware.Opera", "Opera"},
        {"org.chromium.Chromium", "Chromium"},
        {"com.apple.Safari", "Safari"},
        {"org.mozilla.firefoxdeveloperedition", "Firefox Developer Edition"},
    };
    return names;
}

std::vector<std::string> dataFolderCandidates(std::string_view bundleId)
{
    const auto &table = known();
    const auto found = table.find(bundleId);
    if (found == table.end() || !found->second.dataFolder) {
        return {};
    }
    // A Firefox-family row gets newerFirefoxFolder after its own folder, so org.mozilla.firefox
    // yields {".mozilla/firefox", ".config/mozilla/firefox"}, with the older place tried first; an
    // unknown id or a row without a folder yields nothing.
    std::vector<std::string> folders{*found->second.dataFolder};
    if (found->second.family == BrowserFamily::firefox) {
        folders.emplace_back(newerFirefoxFolder);
    }
    return folders;
}

BrowserFamily family(std::string_view bundleId)
{
    const auto &table = known();
    const auto found = table.find(bundleId);
    // An id not in the table belongs to the other family.
    return found == table.end() ? BrowserFamily::other : found->second.family;
}

bool supportsPrivate(std::string_view bundleId)
{
    // The answer depends on the family alone, so a known id whose row has no privateFlag still
    // returns true.
    return family(bundleId) != BrowserFamily::other;
}

bool supportsProfiles(std::string_view bundleId)
{
    const auto &table = known();
    const auto found = table.find(bundleId);
    if (found == table.end()) {
        return false;
    }
    // A Safari-family id counts as supporting profiles without a data folder, whereas
    // canFindProfiles below excludes that family.
    return found->second.family == BrowserFamily::safari || found->second.dataFolder.has_value();
}

bool canFindProfiles(std::string_view bundleId)
{
    const auto &table = known();
    const auto found = table.find(bundleId);
    if (found == table.end()) {
        return false;
    }
    return found->second.family != BrowserFamily::safari && found->second.dataFolder.has_value();
}

bool isStrayCopy(std::string_view path)
{
    // a per-user data folder such as ~/.local/share never makes an application a stray copy
    const std::string_view judged = belowApplicationsFolder(path);
    // A path with no applications folder is judged whole, so "/tmp/.x/b.desktop" is a stray copy
    // because of its ".x" piece.
    const auto parts = pieces(judged);
    if (std::any_of(parts.begin(), parts.end(), [](std::string_view piece) {
            return piece.starts_with('.');
        })) {
        return true;
    }
    // These markers are matched as plain substrings of the judged part, slashes included.
    for (const std::string_view marker : {"/Library/Caches/", "/DerivedData/", "/PersistentDownloads/"}) {
        if (judged.find(marker) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

std::vector<AppInfo> list(const std::vector<AppInfo> &candidates,
    const std::map<std::string, std::string> &preferred,
    std::string_view selfID)
{
    std::vector<std::string> order;
    std::unordered_map<std::string, std::vector<const AppInfo *>> groups;
    // Candidates are grouped by id in the order each id is first seen, and the application named
    // by selfID is left out.
    for (const auto &candidate : candidates) {
        if (Router::isSelf(candidate.id, selfID)) {
            continue;
        }
        // operator[] creates an empty group, so an empty group marks the first sighting of an id.
        auto &group = groups[candidate.id];
        if (group.empty()) {
            order.push_back(candidate.id);
        }
        // The pointers refer into candidates, which is not changed during the call, so they stay
        // valid until the copies below are made.
        group.push_back(&candidate);
    }
    std::vector<AppInfo> result;
    result.reserve(order.size());
    for (const auto &id : order) {
        const auto &group = groups.at(id);
        const AppInfo *kept = nullptr;
        // A preferred path wins only when a copy has exactly that path; otherwise the first copy
        // that is not stray is kept, and failing that the first copy. For example, if copy one has
        // a stray path and copy two does not, and nothing is preferred, copy two is kept.
        if (const auto wanted = preferred.find(id); wanted != preferred.end()) {
            const auto at = std::find_if(group.begin(), group.end(), [&](const AppInfo *app) {
                return app->path == wanted->second;
            });
            if (at != group.end()) {
                kept = *at;
            }
        }
        if (kept == nullptr) {
            const auto at = std::find_if(group.begin(), group.end(), [](const AppInfo *app) {
                return !isStrayCopy(app->path);
            });
            kept = at != group.end() ? *at : group.front();
        }
        result.push_back(*kept);
    }
    return result;
}

std::vector<AppInfo> ordered(const std::vector<AppInfo> &apps, const BrowserPrefs &prefs)
{
    std::unordered_map<std::string_view, std::size_t> place;
    for (std::size_t i = 0; i < prefs.order.size(); ++i) {
        // try_emplace keeps the first position of an id that appears twice in order; the
        // string_view keys point into prefs.order, which outlives the sort.
        place.try_emplace(prefs.order[i], i);
    }
    std::vector<AppInfo> result = apps;
    // Placed applications come first, by their index; unplaced ones follow, with safariID first
    // and the rest by localized name, and the stable sort keeps the input order for ties. For
    // example, with order ["b"], the apps a, b and safariID sort as b, safariID, a.
    std::stable_sort(result.begin(), result.end(), [&](const AppInfo &a, const AppInfo &b) {
        const auto placeA = place.find(a.id);
        const auto placeB = place.find(b.id);
        const bool placedA = placeA != place.end();
        const bool placedB = placeB != place.end();
        if (placedA && placedB) {
            return placeA->second < placeB->second;
        }
        if (placedA != placedB) {
            return placedA;
        }
        const bool safariA = a.id == safariID;
        const bool safariB = b.id == safariID;
        if (safariA != safariB) {
            return safariA;
        }
        return gantrix::Text::localizedStandardCompare(a.name, b.name) < 0;
    });
    return result;
}

bool isHidden(const AppInfo &app, const BrowserPrefs &prefs)
{
    // The hidden set wins over shown; shown only brings back a stray copy.
    if (prefs.hidden.contains(app.id)) {
        return true;
    }
    return isStrayCopy(app.path) && !prefs.shown.contains(app.id);
}

std::vector<AppInfo> visible(const std::vector<AppInfo> &apps, const BrowserPrefs &prefs)
{
    // The list is ordered before it is filtered, and erase_if keeps the relative order of the apps
    // that remain.
    std::vector<AppInfo> result = ordered(apps, prefs);
    std::erase_if(result, [&](const AppInfo &app) {
        return isHidden(app, prefs);
    });
    return result;
}

std::vector<Choice> choices(const std::vector<AppInfo> &apps, const BrowserPrefs &prefs)
{
    std::vector<Choice> result;
    // The reserve covers one choice per app; stored profiles may grow the vector beyond that.
    result.reserve(apps.size());
    for (const auto &app : apps) {
        appendChoices(app, prefs, result);
    }
    return result;
}

std::vector<Choice> choicesForApp(const AppInfo &app, const BrowserPrefs &prefs)
{
    std::vector<Choice> result;
    appendChoices(app, prefs, result);
    return result;
}

std::optional<std::string> lastResort(const std::optional<std::string> &desktopHandler,
    const std::vector<AppInfo> &browsers,
    std::string_view selfID)
{
    // A non-empty desktop handler that is not this application wins; otherwise the first browser
    // in the given order with a non-empty id that is not this application is used, and nullopt is
    // returned when there is none.
    if (desktopHandler && !desktopHandler->empty() && !Router::isSelf(*desktopHandler, selfID)) {
        return desktopHandler;
    }
    for (const AppInfo &browser : browsers) {
        if (!browser.id.empty() && !Router::isSelf(browser.id, selfID)) {
            return browser.id;
        }
    }
    return std::nullopt;
}

std::optional<std::string> webFallbackApp(const BrantleSettings &settings,
    const std::map<std::string, std::string> &safetyNets)
{
    // The web fallback is used only when it names an app; a missing fallback, or one without an
    // app, falls through to the safety net stored under "web".
    if (const auto fallback = settings.fallbacks.find("web");
        fallback != settings.fallbacks.end() && fallback->second.app) {
        return fallback->second.app->app;
    }
    if (const auto net = safetyNets.find("web"); net != safetyNets.end()) {
        return net->second;
    }
    return std::nullopt;
}

} // namespace brantle::Browsers
