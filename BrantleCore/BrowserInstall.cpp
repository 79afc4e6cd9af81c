// BrowserInstall: native, Snap or Flatpak from a desktop entry's place, and the data folders of each.
#include "BrantleCore/BrowserInstall.h"

#include <algorithm>
#include <filesystem>

#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/Browsers.h"

namespace brantle
{

namespace
{

constexpr std::string_view snapEntries = "/snapd/desktop/applications/";
constexpr std::string_view flatpakEntries = "/flatpak/exports/share/applications/";
constexpr std::string_view desktopEnding = ".desktop";
constexpr std::string_view configFolder = ".config/";

// Snaps whose data the Snap's own launcher moves into the folder shared by all its revisions
struct CommonFolder {
    std::string_view snap;
    std::string_view bundleId;
    std::string_view folder;
};
constexpr CommonFolder commonFolders[] = {
    {"firefox", "org.mozilla.firefox", "common/.mozilla/firefox"},
    {"chromium", "org.chromium.Chromium", "common/chromium"},
};

// the file name of a desktop entry below `folder`, without ".desktop"; empty when the path has no such entry
std::string_view entryIn(std::string_view path, std::string_view folder)
{
    const std::size_t at = path.rfind(folder);
    if (at == std::string_view::npos || !path.ends_with(desktopEnding)) {
        return {};
    }
    const std::string_view file = path.substr(at + folder.size());
    if (file.find('/') != std::string_view::npos) {
        return {};
    }
    return file.substr(0, file.size() - desktopEnding.size());
}

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.';
}

// a name that can be one folder of a sandbox path: no "/", never "." or ".." or hidden
bool isFolderName(std::string_view name)
{
    return !name.empty() && !name.starts_with('.') && std::all_of(name.begin(), name.end(), isNameCharacter);
}

// `path` lies in `folder` or below it, both taken lexically
bool isInside(const std::filesystem::path &path, const std::filesystem::path &folder)
{
    const auto relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute();
}

} // namespace

BrowserInstall BrowserInstall::fromDesktopFile(std::string_view desktopFile)
{
    if (const std::string_view entry = entryIn(desktopFile, snapEntries); !entry.empty()) {
        // "<snap>_<app>", or "<snap>+<key>_<app>" for an instance whose data live in "<snap>_<key>"
        std::string name(entry.substr(0, entry.find('_')));
        std::replace(name.begin(), name.end(), '+', '_');
        if (isFolderName(name) && name.size() < entry.size()) {
            return BrowserInstall{Kind::snap, std::move(name)};
        }
    }
    if (const std::string_view entry = entryIn(desktopFile, flatpakEntries); isFolderName(entry)) {
        return BrowserInstall{Kind::flatpak, std::string(entry)};
    }
    return {};
}

std::vector<std::string> BrowserInstall::dataFolders(std::string_view bundleId) const
{
    std::vector<std::string> folders = Browsers::dataFolderCandidates(bundleId);
    switch (kind) {
    case Kind::native:
        break;
    case Kind::snap: {
        const auto *common = std::find_if(std::begin(commonFolders), std::end(commonFolders), [&](const auto &row) {
            return row.snap == name && row.bundleId == bundleId;
        });
        if (common != std::end(commonFolders) && !folders.empty()) {
            folders = {std::string(common->folder)};
        } else {
            // a Snap's home folder is its current revision's folder
            for (std::string &folder : folders) {
                folder = "current/" + folder;
            }
        }
        // snapd's hidden layout first (it moves a Snap's folder there), then the usual one, where a fresh install
        // puts it
        std::vector<std::string> inSandbox;
        for (const std::string &root : sandboxFolders()) {
            for (const std::string &folder : folders) {
                inSandbox.push_back(root + "/" + folder);
            }
        }
        return inSandbox;
    }
    case Kind::flatpak:
        // the sandbox's own configuration folder stands for ".config"; other folders of the home are kept there as
        // they are named
        for (std::string &folder : folders) {
            folder = ".var/app/" + name + "/"
                + (folder.starts_with(configFolder) ? "config/" + folder.substr(configFolder.size()) : folder);
        }
        break;
    }
    return folders;
}

std::vector<std::string> BrowserInstall::sandboxFolders() const
{
    switch (kind) {
    case Kind::native:
        return {};
    case Kind::snap:
        return {".snap/data/" + name, "snap/" + name};
    case Kind::flatpak:
        return {".var/app/" + name};
    }
    return {};
}

Target BrowserInstall::usable(const Target &target, std::string_view home, const BrowserPrefs &prefs) const
{
    if (kind == Kind::native || !target.profile || !target.profile->starts_with('/')
        || Browsers::family(target.app) != BrowserFamily::firefox) {
        return target;
    }
    const std::filesystem::path profile(*target.profile);
    for (const std::string &folder : sandboxFolders()) {
        if (isInside(profile, std::filesystem::path(home) / folder)) {
            return target;
        }
    }
    Target reachable = target;
    reachable.profile.reset();
    if (const auto listed = prefs.profiles.find(target.app); listed != prefs.profiles.end()) {
        const auto known = std::find_if(listed->second.begin(), listed->second.end(), [&](const Profile &p) {
            return p.id == *target.profile;
        });
        // a name, never a folder: the browser finds it in its own list of profiles
        if (known != listed->second.end() && !known->name.empty() && !known->name.starts_with('/')) {
            reachable.profile = known->name;
        }
    }
    return reachable;
}

} // namespace brantle
