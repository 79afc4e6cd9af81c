// Decoding and reading the settings file, and watching it and its folder for outside changes.
#include "Brantle/model/SettingsFileWatch.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <exception>
#include <new>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileSystemWatcher>
#include <QTimer>

#include "BrantleCore/WordsSettingsFile.h"
#include "GantrixKit/DecodingError.h"
#include "GantrixKit/FileIO.h"
#include "GantrixKit/JSONFileStore.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/Printable.h"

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

std::string typeInWords(const std::string &type)
{
    if (type == "object") {
        return Words::settingsFileObject();
    }
    if (type == "array") {
        return Words::settingsFileArray();
    }
    if (type == "string") {
        return Words::settingsFileString();
    }
    if (type == "number") {
        return Words::settingsFileNumber();
    }
    if (type == "boolean") {
        return Words::settingsFileBoolean();
    }
    return Words::settingsFileNull();
}

// where in the file: member names quoted, list positions counted from 1
std::string placeInWords(const std::vector<std::string> &path)
{
    std::string place;
    for (const std::string &piece : path) {
        place += place.empty() ? "" : ", ";
        long long index = 0;
        const std::string_view digits = std::string_view(piece).substr(std::min<std::size_t>(piece.size(), 6));
        const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        if (piece.starts_with("Index ") && failed == std::errc() && end == digits.data() + digits.size()
            && !digits.empty()) {
            place += Words::settingsFileItem(index + 1);
        } else {
            // a member's name is the file's own text: it may hold anything
            place += Words::settingsFileMember(gantrix::Text::printable(piece));
        }
    }
    return place;
}

// the reader's error told as the user reads the file
std::string problemInWords(const gantrix::DecodingError &error)
{
    std::vector<std::string> path = error.codingPath();
    if (!error.missingKey().empty()) {
        path.push_back(error.missingKey());
        return Words::settingsFileMissing(placeInWords(path));
    }
    if (!error.expectedType().empty()) {
        const std::string expected = typeInWords(error.expectedType());
        const std::string found = typeInWords(error.foundType());
        return path.empty() ? Words::settingsFileWholeWrongType(expected, found)
                            : Words::settingsFileWrongType(placeInWords(path), expected, found);
    }
    return path.empty() ? Words::settingsFileSomeUnusable() : Words::settingsFileUnusable(placeInWords(path));
}

// The reader's account of `error` for the log, without its internal id ("[json.exception.parse_error.101]") and, for
// a syntax error (`placed`), without the place, which the log line gives already.
std::string readerAccount(const nlohmann::json::exception &error, bool placed)
{
    std::string_view text = error.what();
    if (const auto idEnd = text.find("] "); text.starts_with("[json.exception.") && idEnd != std::string_view::npos) {
        text.remove_prefix(idEnd + 2);
    }
    // a syntax error's account names the error and its place first, before what broke there
    if (const auto placeEnd = text.find(": "); placed && placeEnd != std::string_view::npos) {
        text.remove_prefix(placeEnd + 2);
    }
    return std::string(text);
}

} // namespace

std::variant<BrantleSettings, SettingsFileProblem> decodeSettingsText(std::string_view text)
{
    // refused before parsing: the parser's work grows with each level, and no settings nest this deep
    if (gantrix::Json::nestsDeeperThan(text)) {
        const std::string why = Words::settingsFileTooDeep(static_cast<long long>(gantrix::Json::maxNestingDepth));
        return SettingsFileProblem{std::nullopt, std::nullopt, why, why};
    }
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
        return SettingsFileProblem{line, column, readerAccount(error, true), {}};
    } catch (const nlohmann::json::exception &error) {
        return SettingsFileProblem{std::nullopt,
            std::nullopt,
            readerAccount(error, false),
            Words::settingsFileSomeUnusable()};
    }
    try {
        return BrantleSettings::fromJson(document);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const gantrix::DecodingError &error) {
        return SettingsFileProblem{std::nullopt, std::nullopt, error.fullDescription(), problemInWords(error)};
    } catch (const std::exception &error) {
        return SettingsFileProblem{std::nullopt, std::nullopt, error.what(), Words::settingsFileSomeUnusable()};
    }
}

// a reload refuses what the first read at start refuses
static_assert(maxSettingsFileBytes == gantrix::maxStoreFileBytes);

std::variant<BrantleSettings, SettingsFileProblem, std::error_code> readSettingsFile(const std::filesystem::path &file,
    std::string *kept)
{
    std::error_code error;
    // never waits on a pipe or a device put in the file's place, and never reads past the limit
    std::string text = gantrix::readFile(file, error, maxSettingsFileBytes);
    if (error) {
        return error;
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
        // the folders above change with every other program's files; only the way to the settings file counts
        if (std::filesystem::path(path.toStdString()) == m_file.parent_path() || wayMoved()) {
            restart();
        }
    });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, restart);
    rewatch();
}

std::vector<std::filesystem::path> SettingsFileWatch::way() const
{
    std::vector<std::filesystem::path> folders;
    for (std::filesystem::path folder = m_file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        folders.push_back(folder);
        if (folder == folder.parent_path()) {
            break;
        }
    }
    return folders;
}

SettingsFileWatch::Identity SettingsFileWatch::identityOf(const std::filesystem::path &folder)
{
    struct stat status {
    };
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    return std::pair<unsigned long, unsigned long>{status.st_dev, status.st_ino};
}

void SettingsFileWatch::watchFolder(const std::filesystem::path &folder, const Identity &identity)
{
    const QString path = qtPath(folder);
    const bool watched = m_watcher->directories().contains(path);
    // a watch follows the folder it was put on, which may since have been renamed away or replaced
    const auto known = m_watched.find(folder.string());
    if (watched && identity && known != m_watched.end() && known->second == identity) {
        return;
    }
    if (watched) {
        m_watcher->removePath(path);
    }
    m_watched.erase(folder.string());
    if (identity && m_watcher->addPath(path)) {
        m_watched[folder.string()] = identity;
    }
}

bool SettingsFileWatch::wayMoved() const
{
    // any folder on the way gone, back, or another in its place (renamed away and back keeps a folder, and the watch
    // on it, but a watch on a folder renamed away no longer sees its old place)
    const auto folders = way();
    if (folders.size() != m_way.size()) {
        return true;
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (identityOf(folders[i]) != m_way[i]) {
            return true;
        }
    }
    return false;
}

void SettingsFileWatch::rewatch()
{
    // every folder from the root down is watched: renaming any of them changes the folder above it, whose watch sees
    // it go (Qt watches no folder's own move); each event above the settings folder costs only a look at the way
    const auto folders = way();
    m_way.clear();
    for (const auto &folder : folders) {
        m_way.push_back(identityOf(folder));
    }
    for (const QString &path : m_watcher->directories()) {
        if (std::find(folders.begin(), folders.end(), std::filesystem::path(path.toStdString())) == folders.end()) {
            m_watcher->removePath(path);
            m_watched.erase(path.toStdString());
        }
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        watchFolder(folders[i], m_way[i]);
    }
    // a file replaced by rename is a new file: the watch on the old one is gone
    std::error_code ignored;
    const QString file = qtPath(m_file);
    if (!m_watcher->files().isEmpty()) {
        m_watcher->removePaths(m_watcher->files());
    }
    if (std::filesystem::exists(m_file, ignored)) {
        m_watcher->addPath(file);
    }
}

} // namespace brantle
