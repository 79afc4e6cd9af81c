// HandlerWatch: notices when default applications may have changed, via GIO and mimeapps.list watches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QObject>

class QFileSystemWatcher;

namespace platform
{

/// Tells when the desktop's default applications may have changed: GIO's application monitor (applications
/// installed, removed or re-associated) and a watch on every mimeapps.list of the session, which is where default
/// handlers live. Lives on the main thread.
class HandlerWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HandlerWatch)

public:
    /// Starts watching at once.
    explicit HandlerWatch(QObject *parent = nullptr);
    ~HandlerWatch() override;

    /// The mimeapps.list files that decide default handlers in this environment, most important first: the
    /// desktop-specific and the plain file in $XDG_CONFIG_HOME (else ~/.config), then in each of $XDG_CONFIG_DIRS
    /// (else /etc/xdg), then the applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS. Whether they exist is
    /// not checked.
    static std::vector<std::filesystem::path> mimeappsFiles(const std::map<std::string, std::string> &environment);

Q_SIGNALS:
    /// Default handlers or installed applications may have changed.
    void changed();

private:
    struct Stamp {
        bool exists = false;
        std::filesystem::file_time_type written{};
        std::uintmax_t size = 0;
        bool operator==(const Stamp &) const = default;
    };

    void rewatch();
    void folderChanged();
    void fileChanged();
    static Stamp stampOf(const std::filesystem::path &file);

    std::vector<std::filesystem::path> m_files;
    std::map<std::filesystem::path, Stamp> m_stamps;
    QFileSystemWatcher *m_watcher = nullptr;
    unsigned long m_monitorHandler = 0;
    void *m_monitor = nullptr;
};

} // namespace platform
