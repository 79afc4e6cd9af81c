// The known-browser table and the functions over installed browsers, fallbacks and picker choices.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrantleCore/AppInfo.h"
#include "BrantleCore/KnownBrowser.h"
#include "BrantleCore/Target.h"

namespace brantle
{

struct BrantleSettings;
struct BrowserPrefs;

/// The known-browser table and the pure functions over installed browsers and picker choices.
namespace Browsers
{

/// The browser web links go to when nothing else names one: the desktop's own web handler unless it is this
/// application, else the first of `browsers` that is not; none when no other browser is installed, so a browser
/// that is not there is never named.
std::optional<std::string> lastResort(const std::optional<std::string> &desktopHandler,
    const std::vector<AppInfo> &browsers,
    std::string_view selfID);

/// Where web links that no rule claims end without the picker: the fallback browser, else the web safety net in
/// `safetyNets`; none when neither names one.
std::optional<std::string> webFallbackApp(const BrantleSettings &settings,
    const std::map<std::string, std::string> &safetyNets);

/// One entry of the picker and of the target lists: a browser, or one of its profiles.
struct Choice {
    /// What choosing it opens; never a private window, never behind other windows.
    Target target;
    /// The application's name for an application choice, the profile's name for a profile choice.
    std::string title;
    /// The application's display name.
    std::string appName;

    /// The identity in lists: the target's app, "|", then its profile or nothing.
    std::string id() const;
    /// "App, Profile" for a profile choice, else the title.
    std::string label() const;

    bool operator==(const Choice &) const = default;
};

/// The known-browser table, by bundle identifier (matched exactly, case included).
const std::map<std::string, KnownBrowser, std::less<>> &known();

/// Display names of well-known browsers, for naming a browser that is not installed.
const std::map<std::string, std::string, std::less<>> &knownNames();

/// The data folders to try for a natively installed browser, relative to the home folder, in order; the first that
/// exists is its data folder. Empty when its profiles are not read from files. `BrowserInstall::dataFolders` gives
/// those of a Snap or Flatpak install.
std::vector<std::string> dataFolderCandidates(std::string_view bundleId);

/// The table's family, `other` outside the table.
BrowserFamily family(std::string_view bundleId);

/// True when the browser has a private window (in the table with a family other than `other`).
bool supportsPrivate(std::string_view bundleId);

/// True when profiles can be opened: the Safari family, or a browser with a data folder.
bool supportsProfiles(std::string_view bundleId);

/// True when the profile list can be read from the browser's own files.
bool canFindProfiles(std::string_view bundleId);

/// True when the path looks like a copy the user does not launch; below an "applications" folder only the part
/// after it is judged.
bool isStrayCopy(std::string_view path);

/// One entry per bundle identifier, this application left out: the preferred copy, else the first that is not a
/// stray copy, else the first; in the order identifiers are first met.
std::vector<AppInfo> list(const std::vector<AppInfo> &candidates,
    const std::map<std::string, std::string> &preferred,
    std::string_view selfID);

/// The user's order first, then Safari, then by name (stable).
std::vector<AppInfo> ordered(const std::vector<AppInfo> &apps, const BrowserPrefs &prefs);

/// True when the application is hidden, or a stray copy the user has not shown.
bool isHidden(const AppInfo &app, const BrowserPrefs &prefs);

/// `ordered` less the hidden applications.
std::vector<AppInfo> visible(const std::vector<AppInfo> &apps, const BrowserPrefs &prefs);

/// Each application's choices, in the given order: the application, then its shown profiles.
std::vector<Choice> choices(const std::vector<AppInfo> &apps, const BrowserPrefs &prefs);

/// The application itself, then each of its stored profiles that is not hidden.
std::vector<Choice> choicesForApp(const AppInfo &app, const BrowserPrefs &prefs);

} // namespace Browsers

} // namespace brantle

/// Hashes a choice over the target's app, profile, private window and background, then title and app name.
template<>
struct std::hash<brantle::Browsers::Choice> {
    std::size_t operator()(const brantle::Browsers::Choice &choice) const noexcept
    {
        std::size_t seed = 0;
        const auto mix = [&seed](std::size_t value) {
            seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        };
        mix(std::hash<std::string>{}(choice.target.app));
        mix(std::hash<std::optional<std::string>>{}(choice.target.profile));
        mix(std::hash<bool>{}(choice.target.privateWindow));
        mix(std::hash<bool>{}(choice.target.background));
        mix(std::hash<std::string>{}(choice.title));
        mix(std::hash<std::string>{}(choice.appName));
        return seed;
    }
};
