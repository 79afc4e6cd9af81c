// Decoding and reading the settings file, and watching it and its folder for outside changes.
#include "Brantle/model/SettingsFileWatch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileSystemWatcher>
#include <QTimer>

#include "GantrixKit/DecodingError.h"
#include "GantrixKit/JSONFileStore.h"

namespace brantle
{

namespace
{

// a burst of events (a write, then a rename) is read once, after it has settled
constexpr auto settleDelay = std::chrono::milliseconds(60);

QString qtPath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

} // namespace

std::variant<BrantleSettings, SettingsFileProblem> decodeSettingsText(std::string_view text)
{
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error &error) {
        // the parser counts bytes from 1 up to and including the one it stopped at
        const std::size_t end = std::min<std::size_t>(error.byte == 0 ? 0 : error.byte - 1, text.size());
        const std::string_view before = text.substr(0, end);
        const long long line = 1 + std::count(before.begin(), before.end(), '\n');
        const std::size_t lineStart = before.rfind('\n');
        const long long column =
            static_cast<long long>(lineStart == std::string_view::npos ? end + 1 : end - lineStart);
        return SettingsFileProblem{line, column, error.what()};
    } catch (const nlohmann::json::exception &error) {
        return SettingsFileProblem{std::nullopt, std::nullopt, error.what()};
    }
    try {
        return BrantleSettings::fromJson(document);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const gantrix::DecodingError &error) {
        return SettingsFileProblem{std::nullopt, std::nullopt, error.fullDescription()};
    } catch (const std::exception &error) {
        return SettingsFileProblem{std::nullopt, std::nullopt, error.what()};
    }
}

// a reload refuses what the first read at start refuses
static_assert(maxSettingsFileBytes == gantrix::maxStoreFileBytes);

std::variant<BrantleSettings, SettingsFileProblem, std::error_code> readSettingsFile(const std::filesystem::path &file,
    std::string *kept)
{
    // never waits on a pipe or a device put in the file's place
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::error_code(errno, std::generic_category());
    }
    std::string text;
    std::error_code error;
    struct stat info {
    };
    if (::fstat(fd, &info) != 0) {
        error = std::error_code(errno, std::generic_category());
    } else if (!S_ISREG(info.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
    } else if (static_cast<std::uintmax_t>(info.st_size) <= maxSettingsFileBytes) {
        // one byte more than allowed tells a file that grew since it was measured
        text.resize(maxSettingsFileBytes + 1);
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                error = std::error_code(errno, std::generic_category());
            }
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    if (error) {
        return error;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxSettingsFileBytes || text.size() > maxSettingsFileBytes) {
        return SettingsFileProblem{std::nullopt,
            std::nullopt,
            "the file is larger than " + std::to_string(maxSettingsFileBytes) + " bytes and was not read"};
    }
    auto decoded = decodeSettingsText(text);
    if (kept != nullptr) {
        *kept = std::move(text);
    }
    if (auto *settings = std::get_if<BrantleSettings>(&decoded)) {
        return std::move(*settings);
    }
    return std::get<SettingsFileProblem>(std::move(decoded));
}

SettingsFileWatch::SettingsFileWatch(std::filesystem::path file, QObject *parent)
    : QObject(parent)
    , m_file(std::move(file))
    , m_watcher(new QFileSystemWatcher(this))
    , m_settle(new QTimer(this))
{
    std::error_code ignored;
    // a fresh home has no folder until the first save; a watch needs one now
    std::filesystem::create_directories(m_file.parent_path(), ignored);
    m_settle->setSingleShot(true);
    m_settle->setInterval(settleDelay);
    connect(m_settle, &QTimer::timeout, this, [this] {
        rewatch();
        Q_EMIT changed();
    });
    const auto restart = [this] {
        m_settle->start();
    };
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this, restart](const QString &path) {
        // the folder above changes with every other program's files; only the settings folder's own fate counts
        if (std::filesystem::path(path.toStdString()) == m_file.parent_path() || folderMoved()) {
            restart();
        }
    });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, restart);
    rewatch();
}

void SettingsFileWatch::watchFolder(const std::filesystem::path &folder)
{
    const QString path = qtPath(folder);
    struct stat status {
    };
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return;
    }
    const std::pair<unsigned long, unsigned long> identity{status.st_dev, status.st_ino};
    const auto known = m_folders.find(folder.string());
    const bool watched = m_watcher->directories().contains(path);
    // a watch follows the folder it was put on, which may since have been renamed away
    if (watched && known != m_folders.end() && known->second == identity) {
        return;
    }
    if (watched) {
        m_watcher->removePath(path);
    }
    if (m_watcher->addPath(path)) {
        m_folders[folder.string()] = identity;
    }
}

bool SettingsFileWatch::folderMoved() const
{
    const std::filesystem::path folder = m_file.parent_path();
    struct stat status {
    };
    const bool there = ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    // gone or back (renamed away and back again keeps the folder, and the watch on it, but not what it held)
    if (there != m_folderThere) {
        return true;
    }
    const auto known = m_folders.find(folder.string());
    const bool watched = m_watcher->directories().contains(qtPath(folder)) && known != m_folders.end();
    if (!there || !watched) {
        return there != watched;
    }
    return known->second != std::pair<unsigned long, unsigned long>{status.st_dev, status.st_ino};
}

void SettingsFileWatch::rewatch()
{
    const std::filesystem::path folder = m_file.parent_path();
    std::error_code ignored;
    // the folder's parent sees it go and come back; while it is gone, the nearest ancestor that is there does
    std::filesystem::path above = folder.parent_path();
    while (!above.empty() && above != above.parent_path() && !std::filesystem::is_directory(above, ignored)) {
        above = above.parent_path();
    }
    // folders no longer on the way (the ancestor stood in while the parent was gone) are let go
    for (const QString &path : m_watcher->directories()) {
        const std::filesystem::path watched = path.toStdString();
        if (watched != folder && watched != above) {
            m_watcher->removePath(path);
            m_folders.erase(watched.string());
        }
    }
    if (!above.empty()) {
        watchFolder(above);
    }
    watchFolder(folder);
    m_folderThere = std::filesystem::is_directory(folder, ignored);
    // a file replaced by rename is a new file: the watch on the old one is gone
    const QString file = qtPath(m_file);
    if (!m_watcher->files().isEmpty()) {
        m_watcher->removePaths(m_watcher->files());
    }
    if (std::filesystem::exists(m_file, ignored)) {
        m_watcher->addPath(file);
    }
}

} // namespace brantle
