// HandlerWatch: notices when default applications may have changed, via GIO and mimeapps.list watches.
#include "Platform/HandlerWatch.h"

#include <algorithm>
#include <set>

#include <gio/gio.h>

#include <QFileSystemWatcher>
#include <QStringList>

#include "GantrixKit/Text.h"
#include "Platform/ProcessEnvironment.h"

namespace fs = std::filesystem;

namespace platform
{

namespace
{

// An unset variable and one set to the empty text both give `other`; for example, HOME="" gives
// "/".
std::string valueOr(const std::map<std::string, std::string> &environment, const std::string &name, std::string other)
{
    const auto found = environment.find(name);
    return found == environment.end() || found->second.empty() ? std::move(other) : found->second;
}

// Empty parts are dropped, so "a::b:" gives {"a", "b"} and empty text gives no parts at all.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        // When no separator remains, find returns npos; clamping it to the size takes the last
        // part and pushes start past the end, which ends the loop.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// `user` is the HandlerWatch passed to g_signal_connect; the destructor disconnects this handler
// before the object goes.
void onMonitorChanged(GAppInfoMonitor *, gpointer user)
{
    Q_EMIT static_cast<HandlerWatch *>(user)->changed();
}

} // namespace

// Order is per folder, desktop-specific names before the plain name: with XDG_CURRENT_DESKTOP
// "A:B", each folder yields a-mimeapps.list, b-mimeapps.list, then mimeapps.list.
std::vector<fs::path> HandlerWatch::mimeappsFiles(const std::map<std::string, std::string> &environment)
{
    const std::string home = valueOr(environment, "HOME", "/");
    std::vector<std::string> desktops;
    for (const std::string &desktop : split(valueOr(environment, "XDG_CURRENT_DESKTOP", ""), ':')) {
        desktops.push_back(gantrix::Text::lowercased(desktop));
    }
    std::vector<fs::path> folders;
    folders.emplace_back(valueOr(environment, "XDG_CONFIG_HOME", home + "/.config"));
    for (const std::string &dir : split(valueOr(environment, "XDG_CONFIG_DIRS", "/etc/xdg"), ':')) {
        folders.emplace_back(dir);
    }
    // Only the data folders get "applications" appended; the config folders hold mimeapps.list
    // directly.
    folders.emplace_back(fs::path(valueOr(environment, "XDG_DATA_HOME", home + "/.local/share")) / "applications");
    for (const std::string &dir : split(valueOr(environment, "XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':')) {
        folders.push_back(fs::path(dir) / "applications");
    }
    std::vector<fs::path> files;
    for (const fs::path &folder : folders) {
        for (const std::string &desktop : desktops) {
            files.push_back(folder / (desktop + "-mimeapps.list"));
        }
        files.push_back(folder / "mimeapps.list");
    }
    return files;
}

HandlerWatch::HandlerWatch(QObject *parent)
    : QObject(parent)
    , m_files(mimeappsFiles(ProcessEnvironment::current()))
    , m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &HandlerWatch::folderChanged);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &HandlerWatch::fileChanged);
    rewatch();
    for (const fs::path &file : m_files) {
        // These baseline stamps let folderChanged tell a change to a listed file from other
        // activity in the same folder.
        m_stamps[file] = stampOf(file);
    }
    // The monitor is returned with a reference, which the destructor drops with g_object_unref.
    GAppInfoMonitor *monitor = g_app_info_monitor_get();
    m_monitor = monitor;
    m_monitorHandler = g_signal_connect(monitor, "changed", G_CALLBACK(onMonitorChanged), this);
}

HandlerWatch::~HandlerWatch()
{
    if (m_monitor != nullptr) {
        g_signal_handler_disconnect(m_monitor, m_monitorHandler);
        g_object_unref(m_monitor);
    }
}

HandlerWatch::Stamp HandlerWatch::stampOf(const fs::path &file)
{
    std::error_code ec;
    const auto status = fs::status(file, ec);
    // A missing path, an unreadable one or anything but a regular file gives the default stamp
    // (exists false), so both creating and deleting a file change the stamp.
    if (ec || !fs::is_regular_file(status)) {
        return {};
    }
    Stamp stamp;
    stamp.exists = true;
    stamp.written = fs::last_write_time(file, ec);
    stamp.size = fs::file_size(file, ec);
    return stamp;
}

void HandlerWatch::rewatch()
{
    // a file replaced by renaming drops out of the watch, and a new one appears only in its folder
    std::set<QString> wanted;
    for (const fs::path &file : m_files) {
        std::error_code ec;
        // Only existing paths are watched; a listed file that does not exist yet is noticed
        // through its folder.
        if (fs::is_directory(file.parent_path(), ec)) {
            wanted.insert(QString::fromStdString(file.parent_path().string()));
        }
        if (fs::is_regular_file(file, ec)) {
            wanted.insert(QString::fromStdString(file.string()));
        }
    }
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    QStringList missing;
    // Only paths the watcher does not hold yet are added, so repeated calls never add a path
    // twice.
    for (const QString &path : wanted) {
        if (!watched.contains(path)) {
            missing.append(path);
        }
    }
    if (!missing.isEmpty()) {
        m_watcher->addPaths(missing);
    }
}

void HandlerWatch::folderChanged()
{
    rewatch();
    // A folder event fires for any entry in it; changed is emitted only when a listed file's stamp
    // moved, for example exists going from false to true.
    bool differs = false;
    for (const fs::path &file : m_files) {
        Stamp now = stampOf(file);
        if (!(m_stamps[file] == now)) {
            m_stamps[file] = now;
            differs = true;
        }
    }
    if (differs) {
        Q_EMIT changed();
    }
}

void HandlerWatch::fileChanged()
{
    // A file event always emits; refreshing the stamps here keeps a folder event for the same
    // write from emitting a second time.
    rewatch();
    for (const fs::path &file : m_files) {
        m_stamps[file] = stampOf(file);
    }
    Q_EMIT changed();
}

} // namespace platform
