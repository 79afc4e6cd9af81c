// The alias table between desktop-file IDs and the application identifiers of the routing core.
#include "Platform/DesktopIds.h"

#include <algorithm>
#include <array>

namespace platform::DesktopIds
{

namespace
{

// One row of the table: a desktop-file ID without its ending, and the application identifier it
// stands for. Several rows may share one identifier.
struct Alias {
    std::string_view desktopId; // without ".desktop"
    std::string_view appId;
};

// Rows for one application identifier are listed most wanted first: native packages before Flatpak and Snap.
constexpr std::array aliases{
    Alias{"google-chrome", "com.google.Chrome"},
    Alias{"com.google.Chrome", "com.google.Chrome"},
    Alias{"google-chrome-beta", "com.google.Chrome.beta"},
    Alias{"google-chrome-unstable", "com.google.Chrome.dev"},
    Alias{"com.google.ChromeDev", "com.google.Chrome.dev"},
    Alias{"google-chrome-canary", "com.google.Chrome.canary"},
    Alias{"chromium", "org.chromium.Chromium"},
    Alias{"chromium-browser", "org.chromium.Chromium"},
    Alias{"chromium_chromium", "org.chromium.Chromium"},
    Alias{"microsoft-edge", "com.microsoft.edgemac"},
    Alias{"com.microsoft.Edge", "com.microsoft.edgemac"},
    Alias{"microsoft-edge-beta", "com.microsoft.edgemac.Beta"},
    Alias{"microsoft-edge-dev", "com.microsoft.edgemac.Dev"},
    Alias{"brave-browser", "com.brave.Browser"},
    Alias{"brave_brave", "com.brave.Browser"},
    Alias{"brave-browser-beta", "com.brave.Browser.beta"},
    Alias{"brave-browser-nightly", "com.brave.Browser.nightly"},
    Alias{"vivaldi-stable", "com.vivaldi.Vivaldi"},
    Alias{"opera", "com.operasoftware.Opera"},
    Alias{"com.opera.Opera", "com.operasoftware.Opera"},
    Alias{"firefox", "org.mozilla.firefox"},
    Alias{"firefox-esr", "org.mozilla.firefox"},
    Alias{"firefox_firefox", "org.mozilla.firefox"},
    Alias{"firefox-developer-edition", "org.mozilla.firefoxdeveloperedition"},
    Alias{"firefox-devedition", "org.mozilla.firefoxdeveloperedition"},
    Alias{"firefox-nightly", "org.mozilla.nightly"},
    Alias{"firefox-trunk", "org.mozilla.nightly"},
    Alias{"Zoom", "us.zoom.xos"},
    Alias{"zoom", "us.zoom.xos"},
    Alias{"us.zoom.Zoom", "us.zoom.xos"},
    Alias{"teams-for-linux", "com.microsoft.teams2"},
    Alias{"com.github.IsmaelMartinez.teams_for_linux", "com.microsoft.teams2"},
    Alias{"teams", "com.microsoft.teams"},
    Alias{"teams-insiders", "com.microsoft.teams"},
    Alias{"slack", "com.tinyspeck.slackmacgap"},
    Alias{"com.slack.Slack", "com.tinyspeck.slackmacgap"},
};

constexpr std::string_view suffix = ".desktop";

} // namespace

std::string stripSuffix(std::string_view desktopId)
{
    // The ending is cut only when something comes before it, so ".desktop" alone comes back as it
    // is.
    if (desktopId.size() > suffix.size() && desktopId.ends_with(suffix)) {
        desktopId.remove_suffix(suffix.size());
    }
    return std::string(desktopId);
}

std::string appId(std::string_view desktopId)
{
    const std::string bare = stripSuffix(desktopId);
    // The first row whose ID matches exactly wins. The match is case-sensitive, so "Zoom" and
    // "zoom" need rows of their own. An ID with no row keeps its bare form
    // ("org.gnome.Epiphany.desktop" gives "org.gnome.Epiphany").
    const auto *found = std::find_if(aliases.begin(), aliases.end(), [&](const Alias &a) {
        return a.desktopId == bare;
    });
    return found == aliases.end() ? bare : std::string(found->appId);
}

std::vector<std::string> desktopIds(std::string_view appId)
{
    std::vector<std::string> ids;
    // IDs come out in table order, so the order of the rows sets which desktop file is tried
    // first.
    for (const Alias &a : aliases) {
        if (a.appId == appId) {
            ids.push_back(std::string(a.desktopId) + std::string(suffix));
        }
    }
    // the identifier itself names a desktop file only when that file is no other application's alias
    std::string own = std::string(appId) + std::string(suffix);
    // For "org.mozilla.firefox", the rows give firefox, firefox-esr and firefox_firefox, and
    // "org.mozilla.firefox.desktop" maps to itself, so it is added last. For "com.google.Chrome"
    // the own ID is already listed and is not repeated. For "google-chrome" the own ID maps to
    // "com.google.Chrome", so it is left out. An empty identifier matches no row and gets no own
    // ID, so the result is empty.
    if (!appId.empty() && DesktopIds::appId(own) == appId && std::find(ids.begin(), ids.end(), own) == ids.end()) {
        ids.push_back(std::move(own));
    }
    return ids;
}

} // namespace platform::DesktopIds
