// Browser profiles on disk: reading a browser's profile list, the folder the
// user grants, profiles typed by hand.
#include "Brantle/model/ProfileReader.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <system_error>

#include <sys/stat.h>

#include "Brantle/model/AppCatalog.h"
#include "Brantle/model/DesktopServices.h"
#include "Brantle/model/ModelState.h"
#include "BrantleCore/BrowserInstall.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/ChromiumProfiles.h"
#include "BrantleCore/FirefoxProfiles.h"
#include "BrantleCore/LaunchPlan.h"
#include "BrantleCore/Profiles.h"
#include "BrantleCore/Words.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/Expected.h"
#include "GantrixKit/FileIO.h"
#include "GantrixKit/Text.h"

namespace brantle
{

namespace
{

namespace fs = std::filesystem;

bool isRefusal(int error)
{
    return error == EPERM || error == EACCES;
}

bool holds(const fs::path &folder, std::string_view name)
{
    std::error_code error;
    return fs::exists(folder / name, error);
}

// the whole regular file, or the errno of the failed open or read (EFBIG past the list's limit); a pipe in its place
// cannot hang the reading
std::optional<std::string> readWhole(const fs::path &path, int &failure)
{
    std::error_code error;
    std::string text = gantrix::readFile(path, error, maxProfileListBytes);
    if (error) {
        failure = error.value();
        return std::nullopt;
    }
    return text;
}

// A database or its journal larger than a list file may be.
bool tooLarge(const fs::path &database)
{
    for (const char *suffix : {"", "-wal"}) {
        std::error_code error;
        const auto size = fs::file_size(fs::path(database.string() + suffix), error);
        if (!error && size > maxProfileListBytes) {
            return true;
        }
    }
    return false;
}

// The profile-group databases in `folder`; one too large is left out and named in `left`.
std::vector<fs::path> sqliteFiles(const fs::path &folder, std::string &left)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // only regular files: a pipe under a database's name would hang its opening
        std::error_code kind;
        if (it->path().extension() == ".sqlite" && it->is_regular_file(kind)) {
            if (tooLarge(it->path())) {
                left = (folder.filename() / it->path().filename()).string();
                continue;
            }
            files.push_back(it->path());
        }
    }
    // in the order the folder lists them
    return files;
}

// The profiles a browser's list names, or why not: of kind refused when the system's access control refused the
// read, as opposed to a file that is missing, damaged or too large to read.
using Found = gantrix::Expected<std::vector<Profile>>;

gantrix::Error listTooLarge(const std::string &file)
{
    const std::error_code code = std::make_error_code(std::errc::file_too_large);
    return gantrix::Error{gantrix::ErrorKind::io, file + ": " + code.message(), file, code};
}

Found readFirefox(const fs::path &folder)
{
    int failure = 0;
    // a profiles.ini that cannot be read adds nothing; the group databases may
    // still list profiles
    const auto ini = readWhole(folder / "profiles.ini", failure);
    if (failure == EFBIG) {
        return listTooLarge("profiles.ini");
    }
    std::string leftOut;
    std::vector<Profile> found =
        FirefoxProfiles::read(ini.value_or(std::string()), sqliteFiles(folder / "Profile Groups", leftOut), folder);
    if (found.empty()) {
        if (!leftOut.empty()) {
            return listTooLarge(leftOut);
        }
        return gantrix::Error{gantrix::ErrorKind::io, std::string(toString(ProfileError::unreadable))};
    }
    return found;
}

Found readChromium(const fs::path &folder)
{
    int failure = 0;
    const auto bytes = readWhole(folder / "Local State", failure);
    if (failure == EFBIG) {
        return listTooLarge("Local State");
    }
    if (!bytes) {
        const std::error_code code(failure, std::generic_category());
        return gantrix::Error{isRefusal(failure) ? gantrix::ErrorKind::refused : gantrix::ErrorKind::io,
            "Local State: " + code.message(),
            "Local State",
            code};
    }
    try {
        return ChromiumProfiles::parse(*bytes);
    } catch (const std::exception &error) {
        // a list of the wrong shape throws its own error; here it is one more reason the list is unreadable
        return gantrix::Error{gantrix::ErrorKind::io, error.what()};
    }
}

// the known-browser row of a browser whose profile list lives in a data folder
std::optional<KnownBrowser> readableBrowser(const std::string &id)
{
    const auto &table = Browsers::known();
    const auto row = table.find(id);
    if (row == table.end() || !row->second.dataFolder) {
        return std::nullopt;
    }
    return row->second;
}

// the grant of a folder: its path, kept as the bytes the settings store
gantrix::Bytes grantOf(const fs::path &folder)
{
    const std::string text = folder.string();
    return gantrix::Bytes(text.begin(), text.end());
}

} // namespace

ProfileReader::ProfileReader(ModelState &state, const AppCatalog &catalog, const DesktopServices &system)
    : m_model(state)
    , m_catalog(catalog)
    , m_system(system)
{
}

fs::path ProfileReader::dataFolderOf(const std::string &id, const KnownBrowser &browser) const
{
    // of the folders a browser may use, the first that exists is its data folder; with none yet, the last one,
    // where a fresh install of the browser puts it
    const std::vector<std::string> candidates =
        BrowserInstall::fromDesktopFile(m_catalog.appURL(id).value_or(std::string())).dataFolders(id);
    for (const std::string &candidate : candidates) {
        std::error_code error;
        if (fs::exists(m_model.browserData() / candidate, error)) {
            return m_model.browserData() / candidate;
        }
    }
    return m_model.browserData()
        / (candidates.empty() ? browser.dataFolder.value_or(std::string()) : candidates.back());
}

void ProfileReader::setProblem(const std::string &id, std::optional<std::string> text)
{
    std::map<std::string, std::string> problems = m_model.profileProblem();
    if (text) {
        problems[id] = std::move(*text);
    } else {
        problems.erase(id);
    }
    m_model.setProfileProblem(std::move(problems));
}

std::string ProfileReader::productName() const
{
    return m_model.context().product().name;
}

ProfileRead
ProfileReader::readProfiles(const std::string &id, const KnownBrowser &browser, const std::vector<fs::path> &folders)
{
    const bool firefox = browser.family == BrowserFamily::firefox;
    const std::string listName = firefox ? "profiles.ini" : "Local State";

    auto listFolder = std::find_if(folders.begin(), folders.end(), [&listName](const fs::path &folder) {
        return holds(folder, listName);
    });
    if (listFolder == folders.end() && firefox) {
        listFolder = std::find_if(folders.begin(), folders.end(), [](const fs::path &folder) {
            return holds(folder, "Profile Groups");
        });
    }
    if (listFolder == folders.end()) {
        for (const fs::path &folder : folders) {
            struct stat info {
            };
            if (::lstat((folder / listName).c_str(), &info) != 0 && isRefusal(errno)) {
                return ProfileRead{ProfileRead::Kind::refused, {}};
            }
        }
        return ProfileRead{ProfileRead::Kind::missing, {}};
    }
    if (!firefox && browser.family != BrowserFamily::chromium) {
        return ProfileRead{ProfileRead::Kind::unreadable, {}};
    }

    const Found found = firefox ? readFirefox(*listFolder) : readChromium(*listFolder);
    if (!found) {
        m_model.log().info("profiles for {}: {}", id, found.error().describe());
        return ProfileRead{found.error().is(gantrix::ErrorKind::refused) ? ProfileRead::Kind::refused
                                                                         : ProfileRead::Kind::unreadable,
            {}};
    }
    m_model.editSettings([&](BrantleSettings &settings) {
        auto &known = settings.browsers.profiles[id];
        known = Profiles::merge(known, *found);
    });
    setProblem(id, std::nullopt);
    return ProfileRead{ProfileRead::Kind::found, *listFolder};
}

void ProfileReader::refreshProfiles(const std::string &id, bool askOnRefusal, QWidget *window)
{
    const auto row = readableBrowser(id);
    if (!row) {
        return;
    }
    const KnownBrowser &browser = *row;
    const ProfileRead first = readProfiles(id, browser, {dataFolderOf(id, browser)});
    if (first.kind == ProfileRead::Kind::found) {
        return;
    }
    if (const auto granted = grantedFolder(id)) {
        if (readProfiles(id, browser, {*granted}).kind == ProfileRead::Kind::found) {
            return;
        }
    }
    switch (first.kind) {
    case ProfileRead::Kind::missing:
        setProblem(id, Words::noProfileListYet(m_catalog.appName(id)));
        break;
    case ProfileRead::Kind::refused:
        if (askOnRefusal) {
            chooseProfileFolder(id, window);
            break;
        }
        // a reading nobody clicked for never opens a dialog: the problem line offers the folder instead
        [[fallthrough]];
    case ProfileRead::Kind::unreadable:
    case ProfileRead::Kind::found:
        setUnreadable(id);
        break;
    }
}

void ProfileReader::setUnreadable(const std::string &id)
{
    // a list too large to read is one more list that could not be read
    setProblem(id, Words::profilesRefused(m_catalog.appName(id), productName()));
}

void ProfileReader::readInstalledOnce()
{
    if (m_readInstalled) {
        return;
    }
    m_readInstalled = true;
    // a copy: reading publishes settings, and a listener may reread the applications
    const std::vector<AppInfo> apps = m_model.apps();
    for (const AppInfo &app : apps) {
        if (Browsers::canFindProfiles(app.id)) {
            refreshProfiles(app.id, false);
        }
    }
}

std::optional<fs::path> ProfileReader::grantedFolder(const std::string &id)
{
    const auto &folders = m_model.settings().browsers.folders;
    const auto stored = folders.find(id);
    if (stored == folders.end()) {
        return std::nullopt;
    }
    const std::string text(stored->second.begin(), stored->second.end());
    const fs::path folder(text);
    // a grant is a folder's path here: it resolves while that folder is there,
    // and never goes stale
    std::error_code error;
    if (text.empty() || text.find('\0') != std::string::npos || !folder.is_absolute()
        || !fs::is_directory(folder, error)) {
        return std::nullopt;
    }
    return folder;
}

void ProfileReader::chooseProfileFolder(std::string id, QWidget *window)
{
    const auto row = readableBrowser(id);
    if (!row) {
        return;
    }
    if (!m_system.mac.openPanel) {
        folderChosen(id, {});
        return;
    }
    const std::string name = m_catalog.appName(id);

    gantrix::OpenAsk ask;
    ask.folders = true;
    ask.multiple = false;
    ask.start = dataFolderOf(id, *row);
    ask.message = Words::chooseFolderMessage(name, productName());
    ask.prompt = Words::choose();
    ask.canCreateFolders = false;
    ask.window = window;
    // the answer comes later: the row that asked may be gone by then, so it holds the browser's id itself
    m_system.mac.openPanel(ask,
        [this, alive = std::weak_ptr<const int>(m_alive), id = std::move(id)](const std::vector<fs::path> &chosen) {
            if (!alive.expired()) {
                folderChosen(id, chosen);
            }
        });
}

void ProfileReader::folderChosen(const std::string &id, const std::vector<fs::path> &chosen)
{
    // looked up again: the browser may have gone while the panel asked
    const auto row = readableBrowser(id);
    if (!row) {
        return;
    }
    const KnownBrowser &browser = *row;
    const std::string name = m_catalog.appName(id);
    if (chosen.empty()) {
        if (!m_model.settings().browsers.folders.contains(id)) {
            setProblem(id, Words::profilesRefused(name, productName()));
        }
        return;
    }

    // the chosen folder itself, or the home folder above the browser's data folder
    std::vector<fs::path> candidates{chosen.front()};
    for (const std::string &candidate :
        BrowserInstall::fromDesktopFile(m_catalog.appURL(id).value_or(std::string())).dataFolders(id)) {
        candidates.push_back(chosen.front() / candidate);
    }
    const ProfileRead read = readProfiles(id, browser, candidates);
    switch (read.kind) {
    case ProfileRead::Kind::found:
        m_model.editSettings([&](BrantleSettings &settings) {
            settings.browsers.folders[id] = grantOf(read.folder.lexically_normal());
        });
        break;
    case ProfileRead::Kind::missing: {
        // where the list lives, as a user finds it from the home folder
        std::vector<std::string> parts{Words::browserDataFolder()};
        for (const fs::path &part : dataFolderOf(id, browser).lexically_relative(m_model.browserData())) {
            if (!part.empty() && part != "/") {
                parts.push_back(part.string());
            }
        }
        std::string description;
        for (const std::string &part : parts) {
            description += (description.empty() ? "" : " > ") + part;
        }
        setProblem(id, Words::folderHasNoProfiles(name, description));
        break;
    }
    case ProfileRead::Kind::refused:
    case ProfileRead::Kind::unreadable:
        setUnreadable(id);
        break;
    }
}

std::optional<Profile>
ProfileReader::typedProfile(const std::string &id, std::string_view folder, std::string_view name)
{
    const BrowserFamily family = Browsers::family(id);
    auto profile = Profiles::manual(folder, name, family);
    // refused by the rule the launch applies, so nothing is stored that a launch would refuse
    if (!profile || Launch::profileRefusal(profile->id, family) || profile->name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return profile;
}

void ProfileReader::addProfile(const std::string &id, std::string_view folder, std::string_view name)
{
    const auto profile = typedProfile(id, folder, name);
    if (!profile) {
        return;
    }
    m_model.editSettings([&](BrantleSettings &settings) {
        auto &list = settings.browsers.profiles[id];
        const auto known = std::find_if(list.begin(), list.end(), [&profile](const Profile &entry) {
            return entry.id == profile->id;
        });
        if (known != list.end()) {
            known->name = profile->name;
        } else {
            list.push_back(*profile);
        }
    });
}

} // namespace brantle
