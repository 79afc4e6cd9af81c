// Decoding and reading the settings file, and watching it and its folder for outside changes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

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
    std::string message; ///< for the log: the reader's own account
    std::string why; ///< for the user, in the program's words: where in the file and what was expected

    bool operator==(const SettingsFileProblem &) const = default;
};

/// The settings a file's text holds, or why it holds none.
std::variant<BrantleSettings, SettingsFileProblem> decodeSettingsText(std::string_view text);

/// The most bytes a settings file may have: far more than any set of settings, and a file larger is not read.
inline constexpr std::size_t maxSettingsFileBytes = 8 * 1024 * 1024;

/// The settings the file holds, or why it holds none; the error when it cannot be read (missing, no regular file, no
/// permission, EFBIG for a file larger than `maxSettingsFileBytes`, refused unread). With `text`, the bytes that were
/// decoded are kept there (left empty when none were).
std::variant<BrantleSettings, SettingsFileProblem, std::error_code> readSettingsFile(const std::filesystem::path &file,
    std::string *text = nullptr);

/// Watches the settings file and its folder, so that a file replaced by rename (how saves and most editors write)
/// and one written in place are both seen; reports each burst of changes once, a moment after the last one. Every
/// folder above is watched too, so any folder on the way deleted, renamed or swapped for another (`mv C C.old;
/// mv C.new C`, as sync tools do, or the whole configuration folder moved away and made again) is watched again
/// where it is now.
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
    /// A folder's device and inode; none when it is not there.
    using Identity = std::optional<std::pair<unsigned long, unsigned long>>;

    void rewatch();
    /// The settings folder, then each folder above it up to the root.
    std::vector<std::filesystem::path> way() const;
    static Identity identityOf(const std::filesystem::path &folder);
    /// Watches `folder` as it is now: a watch left on a folder that was renamed away or replaced is moved over.
    void watchFolder(const std::filesystem::path &folder, const Identity &identity);
    /// True when a folder on the way is no longer the one watched: gone, back, or another in its place.
    bool wayMoved() const;

    std::filesystem::path m_file;
    // the identity of each folder on the way at the last look, in the order of `way()`
    std::vector<Identity> m_way;
    // the identity of each watched folder when its watch was added
    std::map<std::string, Identity> m_watched;
    QFileSystemWatcher *m_watcher;
    QTimer *m_settle;
};

} // namespace brantle
