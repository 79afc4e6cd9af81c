// Writing the native-messaging host manifests into each installed browser's manifest folder.
#include "BrantleNativeHost/HostManifest.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "BrantleCore/WordsCommands.h"
#include "GantrixKit/FileIO.h"

namespace fs = std::filesystem;

namespace brantle::HostManifest
{

namespace
{

struct Place {
    enum class Base {
        config,
        home
    };
    Base base;
    // the browser's own folder, which it makes at its first run
    std::string_view browser;
    Family family;
    // the desktop entries that tell it is installed, before it has ever run
    std::array<std::string_view, 2> entries;
    // places of one browser whose reading folder depends on its release: once it is installed, each gets the
    // manifest
    std::string_view kin = {};
};

constexpr std::array<Place, 20> places{{
    {Place::Base::config, "google-chrome", Family::chromium, {"google-chrome.desktop"}},
    {Place::Base::config, "google-chrome-beta", Family::chromium, {"google-chrome-beta.desktop"}},
    {Place::Base::config, "google-chrome-unstable", Family::chromium, {"google-chrome-unstable.desktop"}},
    {Place::Base::config, "chromium", Family::chromium, {"chromium.desktop", "chromium-browser.desktop"}},
    {Place::Base::config, "BraveSoftware/Brave-Browser", Family::chromium, {"brave-browser.desktop"}},
    {Place::Base::config, "BraveSoftware/Brave-Browser-Beta", Family::chromium, {"brave-browser-beta.desktop"}},
    {Place::Base::config, "BraveSoftware/Brave-Browser-Nightly", Family::chromium, {"brave-browser-nightly.desktop"}},
    {Place::Base::config, "microsoft-edge", Family::chromium, {"microsoft-edge.desktop"}},
    {Place::Base::config, "microsoft-edge-beta", Family::chromium, {"microsoft-edge-beta.desktop"}},
    {Place::Base::config, "microsoft-edge-dev", Family::chromium, {"microsoft-edge-dev.desktop"}},
    {Place::Base::config, "vivaldi", Family::chromium, {"vivaldi-stable.desktop"}},
    // Snap and Flatpak browsers read manifests inside their sandbox's own home
    {Place::Base::home, "snap/chromium/common/chromium", Family::chromium, {"chromium_chromium.desktop"}},
    {Place::Base::home,
        ".var/app/com.google.Chrome/config/google-chrome",
        Family::chromium,
        {"com.google.Chrome.desktop"}},
    {Place::Base::home,
        ".var/app/org.chromium.Chromium/config/chromium",
        Family::chromium,
        {"org.chromium.Chromium.desktop"}},
    {Place::Base::home,
        ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser",
        Family::chromium,
        {"com.brave.Browser.desktop"}},
    {Place::Base::home,
        ".var/app/com.microsoft.Edge/config/microsoft-edge",
        Family::chromium,
        {"com.microsoft.Edge.desktop"}},
    // Firefox keeps its profiles in ~/.mozilla or, on a fresh home, in the configuration folder; releases that keep
    // them in the latter still read manifests from ~/.mozilla, later ones may not
    {Place::Base::home, ".mozilla", Family::firefox, {"firefox.desktop", "firefox-esr.desktop"}, "firefox"},
    {Place::Base::config, "mozilla", Family::firefox, {}, "firefox"},
    {Place::Base::home, "snap/firefox/common/.mozilla", Family::firefox, {"firefox_firefox.desktop"}},
    {Place::Base::home, ".var/app/org.mozilla.firefox/.mozilla", Family::firefox, {"org.mozilla.firefox.desktop"}},
}};

// Where a browser of the family reads manifests, inside its own folder.
constexpr std::string_view manifestsFolder(Family family)
{
    return family == Family::chromium ? "NativeMessagingHosts" : "native-messaging-hosts";
}

// The mode browsers give the folders they make for their own data: theirs alone.
constexpr fs::perms ownMode = fs::perms::owner_all;

// Makes `folder` and each missing folder above it with the browsers' own mode; those there already stay as they are.
// A folder that cannot be made fails with why, in the user's words.
void makeFolders(const fs::path &folder)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec) || folder == folder.parent_path()) {
        return;
    }
    makeFolders(folder.parent_path());
    if (!fs::create_directory(folder, ec) && ec) {
        throw std::runtime_error(Words::hostFolderNotMade(folder.string(), ec.message()));
    }
    fs::permissions(folder, ownMode, fs::perm_options::replace);
}

void addMissing(std::vector<std::string> &list, const std::vector<std::string> &more)
{
    for (const std::string &entry : more) {
        if (std::find(list.begin(), list.end(), entry) == list.end()) {
            list.push_back(entry);
        }
    }
}

} // namespace

Allowed shipped()
{
    return Allowed{{"chrome-extension://" + std::string(shippedChromiumId) + "/"}, {std::string(shippedFirefoxId)}};
}

Allowed merged(Allowed allowed, const Allowed &more)
{
    addMissing(allowed.chromiumOrigins, more.chromiumOrigins);
    addMissing(allowed.firefoxExtensions, more.firefoxExtensions);
    return allowed;
}

std::vector<Folder>
folders(const fs::path &home, const fs::path &config, const std::function<bool(std::string_view)> &hasEntry)
{
    const auto browserFolder = [&](const Place &place) {
        return (place.base == Place::Base::config ? config : home) / place.browser;
    };
    // a browser that has run has its folder; one that never has is known by its desktop entry
    const auto installed = [&](const Place &place) {
        std::error_code ec;
        return fs::is_directory(browserFolder(place), ec)
            || std::any_of(place.entries.begin(), place.entries.end(), [&](std::string_view entry) {
                   return !entry.empty() && hasEntry && hasEntry(entry);
               });
    };
    std::vector<Folder> found;
    for (const Place &place : places) {
        const bool kinInstalled =
            !place.kin.empty() && std::any_of(places.begin(), places.end(), [&](const Place &other) {
                return other.kin == place.kin && installed(other);
            });
        if (kinInstalled || installed(place)) {
            found.push_back(Folder{browserFolder(place) / manifestsFolder(place.family), place.family});
        }
    }
    return found;
}

bool isChromiumOrigin(std::string_view origin)
{
    constexpr std::string_view start = "chrome-extension://";
    if (!origin.starts_with(start) || !origin.ends_with('/') || origin.size() != start.size() + 33) {
        return false;
    }
    const std::string_view id = origin.substr(start.size(), 32);
    return std::all_of(id.begin(), id.end(), [](char c) {
        return c >= 'a' && c <= 'p';
    });
}

bool isFirefoxExtension(std::string_view id)
{
    if (id.empty() || id.size() > 255) {
        return false;
    }
    return std::all_of(id.begin(), id.end(), [](char c) {
        return c > ' ' && c < 0x7F && c != '"' && c != '\\' && c != '/';
    });
}

std::string manifest(Family family, const fs::path &host, const Allowed &allowed)
{
    nlohmann::json json{
        {"name", hostName},
        {"description", "Hands links from the Brantle browser extension to Brantle"},
        {"path", host.string()},
        {"type", "stdio"},
    };
    if (family == Family::chromium) {
        json["allowed_origins"] = allowed.chromiumOrigins;
    } else {
        json["allowed_extensions"] = allowed.firefoxExtensions;
    }
    return json.dump(2) + "\n";
}

Outcome install(const std::vector<Folder> &targets, const fs::path &host, const Allowed &allowed, bool keepExisting)
{
    Outcome outcome;
    for (const Folder &target : targets) {
        const bool any =
            target.family == Family::chromium ? !allowed.chromiumOrigins.empty() : !allowed.firefoxExtensions.empty();
        if (!any) {
            continue;
        }
        const fs::path file = target.path / (std::string(hostName) + ".json");
        std::error_code ec;
        // anything by that name counts, a link or a file that cannot be read included: it is not ours to replace
        if (keepExisting && fs::symlink_status(file, ec).type() != fs::file_type::not_found) {
            outcome.kept.push_back(file);
            continue;
        }
        try {
            makeFolders(target.path);
            gantrix::writeFileAtomically(file, manifest(target.family, host, allowed));
            outcome.written.push_back(file);
        } catch (const fs::filesystem_error &error) {
            // the system's reason, without the library's own words around it
            outcome.failures.push_back(Words::hostManifestFailure(file.string(), error.code().message()));
        } catch (const std::exception &error) {
            outcome.failures.push_back(Words::hostManifestFailure(file.string(), error.what()));
        }
    }
    return outcome;
}

} // namespace brantle::HostManifest
