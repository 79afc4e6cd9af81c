// Reading a browser's profile list into the settings, by found folder, granted folder or typed name.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrantleCore/BrantleSettings.h"

class QWidget;

namespace brantle
{

class AppCatalog;
class ModelState;
struct KnownBrowser;
struct DesktopServices;

/// The outcome of one reading of a browser's profile list.
struct ProfileRead {
    /// What the reading found.
    enum class Kind {
        /// A list was read in `folder` and merged into the settings.
        found,
        /// No candidate folder holds the list file, and nothing refused access.
        missing,
        /// The system refused access to the list file.
        refused,
        /// The list exists but could not be read or parsed, held no profiles, or the family has no list file.
        unreadable,
    };
    Kind kind = Kind::missing;
    /// The folder the list was read in (found only).
    std::filesystem::path folder;

    bool operator==(const ProfileRead &) const = default;
};

/// Reads browsers' profile lists from their data folders into the model's settings, and records why it could not.
class ProfileReader final
{
public:
    /// The reader publishing through `state` (the model, which owns it), finding browsers in `catalog`.
    ProfileReader(ModelState &state, const AppCatalog &catalog, const DesktopServices &system);
    ProfileReader(const ProfileReader &) = delete;
    ProfileReader &operator=(const ProfileReader &) = delete;

    /// Reads a browser's profile list into the settings, or records why it could not; a refused reading asks for
    /// the folder only when `askOnRefusal` (a user's click, in `window`), else it becomes the browser's problem.
    void refreshProfiles(const std::string &id, bool askOnRefusal = true, QWidget *window = nullptr);
    /// Reads the profile lists of the installed browsers whose profiles can be found, as the Browsers tab does,
    /// the first time it is called in a run; later calls do nothing.
    void readInstalledOnce();
    /// Asks the user for a browser's data folder, in a dialog of `window` (none: a window of its own), and returns;
    /// the list there is read when the user answers, unless `window` closed first.
    void chooseProfileFolder(std::string id, QWidget *window = nullptr);
    /// The profile typed by hand for browser `id` as it would be stored: none when the id is empty after trimming
    /// or names a folder outside the browser's own folders.
    static std::optional<Profile> typedProfile(const std::string &id, std::string_view folder, std::string_view name);
    /// Adds (or renames) a profile typed by hand.
    void addProfile(const std::string &id, std::string_view folder, std::string_view name);
    /// Reads the list file in the first candidate folder that holds it and merges it into the settings.
    ProfileRead
    readProfiles(const std::string &id, const KnownBrowser &browser, const std::vector<std::filesystem::path> &folders);
    /// The folder the user granted for a browser, or none.
    std::optional<std::filesystem::path> grantedFolder(const std::string &id);

private:
    /// Reads the list in the folder the user chose for browser `id` (empty: the panel was cancelled).
    void folderChosen(const std::string &id, const std::vector<std::filesystem::path> &chosen);
    std::filesystem::path dataFolderOf(const std::string &id, const KnownBrowser &browser) const;
    void setProblem(const std::string &id, std::optional<std::string> text);
    /// Tells why a reading found no list it could use.
    void setUnreadable(const std::string &id);
    std::string productName() const;

    ModelState &m_model;
    const AppCatalog &m_catalog;
    const DesktopServices &m_system;
    bool m_readInstalled = false;
    // a panel's answer may come after the reader is gone: it holds a weak reference to this
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};

} // namespace brantle
