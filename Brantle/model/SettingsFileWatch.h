// Decoding and reading the settings file, and watching it and its folder for outside changes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include <QObject>

#include "BrantleCore/BrantleSettings.h"

class QFileSystemWatcher;
class QTimer;

namespace brantle
{

/// Why a settings file's text did not decode; `line` and `column` count from 1 and are present for a syntax error.
struct SettingsFileProblem {
    std::optional<long long> line;
    std::optional<long long> column;
    std::string message;

    bool operator==(const SettingsFileProblem &) const = default;
};

/// The settings a file's text holds, or why it holds none.
std::variant<BrantleSettings, SettingsFileProblem> decodeSettingsText(std::string_view text);

/// The most bytes a settings file may have: far more than any set of settings, and a file larger is not read.
inline constexpr std::size_t maxSettingsFileBytes = 8 * 1024 * 1024;

/// The settings the file holds, or why it holds none (a file larger than `maxSettingsFileBytes` is refused
/// unread); the error when it cannot be read (missing, no regular file, no permission). With `text`, the bytes that
/// were decoded are kept there (left empty when none were).
std::variant<BrantleSettings, SettingsFileProblem, std::error_code> readSettingsFile(const std::filesystem::path &file,
    std::string *text = nullptr);

/// Watches the settings file and its folder, so that a file replaced by rename (how saves and most editors write)
/// and one written in place are both seen; reports each burst of changes once, a moment after the last one. The
/// folder's own parent (or, while the folder is gone, its nearest existing ancestor) is watched too, so a folder
/// deleted, renamed or swapped for another (`mv C C.old; mv C.new C`, as sync tools do) is watched again where it
/// is now.
class SettingsFileWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsFileWatch)

public:
    /// Watches `file`, creating its folder when it is missing.
    explicit SettingsFileWatch(std::filesystem::path file, QObject *parent = nullptr);

    /// The watched file.
    const std::filesystem::path &file() const { return m_file; }

Q_SIGNALS:
    /// The file or its folder changed.
    void changed();

private:
    void rewatch();
    /// Watches `folder` as it is now: a watch left on a folder that was renamed away or replaced is moved over.
    void watchFolder(const std::filesystem::path &folder);
    /// True when the settings folder is no longer the one watched: gone, back, or another in its place.
    bool folderMoved() const;

    std::filesystem::path m_file;
    // the identity (device, inode) of each folder when its watch was added
    std::map<std::string, std::pair<unsigned long, unsigned long>> m_folders;
    // whether the settings folder was there at the last look
    bool m_folderThere = false;
    QFileSystemWatcher *m_watcher;
    QTimer *m_settle;
};

} // namespace brantle
