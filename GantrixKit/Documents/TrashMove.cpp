// Undoable moves: into the desktop's home Trash with its records, into a folder, and back.
#include "GantrixKit/Documents/TrashMove.h"

#include <array>
#include <cerrno>
#include <climits>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "GantrixKit/Documents/FileNames.h"
#include "GantrixKit/Documents/Volumes.h"
#include "GantrixKit/FileIO.h"
#include "GantrixKit/StoreFolders.h"

namespace gantrix::TrashMove
{
namespace
{

namespace fs = std::filesystem;

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

/// The item's path as the file system means it, without a trailing separator, so that its last component is the
/// item's name. ".." is resolved by the file system, never on the text: "keep/lnk/.." with lnk leading to
/// "deep/inner/victim" is "deep/inner". The folder is resolved through its links, the last component is not (a link
/// is moved as the link), unless it is "." or "..", which name the folder they resolve to. A folder that is not there
/// keeps the path as it is below its nearest existing folder.
fs::path itemPath(const fs::path &path)
{
    fs::path absolute = fs::absolute(path);
    while (!absolute.has_filename() && absolute.has_relative_path()) {
        absolute = absolute.parent_path();
    }
    std::error_code error;
    const fs::path name = absolute.filename();
    if (name == "." || name == "..") {
        fs::path resolved = fs::canonical(absolute, error);
        return error ? absolute : resolved;
    }
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
    return error ? absolute : folder / name;
}

/// The longest start of `text` of at most `size` bytes that does not cut a UTF-8 character.
std::string_view cutAt(std::string_view text, std::size_t size)
{
    if (text.size() <= size) {
        return text;
    }
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
        --size;
    }
    return text.substr(0, size);
}

constexpr std::string_view infoExtension = ".trashinfo";

/// The `n`th name the item may take in the Trash, cut (the base, else the whole name) so that its record's name
/// fits in a file name, as file managers do; the record keeps the full original path.
std::string trashName(const std::string &name, std::int64_t n)
{
    constexpr std::size_t room = NAME_MAX - infoExtension.size();
    const FileNames::Split parts = FileNames::split(name);
    std::string candidate = n == 1 ? name : FileNames::numbered(parts.base, n, parts.ext);
    if (candidate.size() <= room) {
        return candidate;
    }
    const std::size_t over = candidate.size() - room;
    if (parts.base.size() > over) {
        const std::string base(cutAt(parts.base, parts.base.size() - over));
        return FileNames::numbered(base, n, parts.ext);
    }
    const std::string number = n == 1 ? std::string() : " " + std::to_string(n);
    return std::string(cutAt(name, room - number.size())) + number;
}

Failure renameFailure(const std::error_code &error)
{
    if (error == std::errc::file_exists) {
        return Failure(Failure::Occupied{});
    }
    if (error == std::errc::cross_device_link) {
        return Failure(Failure::OtherVolume{});
    }
    return Failure(Failure::Failed{error.value()});
}

void exclusiveRename(const fs::path &from, const fs::path &to)
{
    std::error_code error;
    moveWithoutReplacing(from, to, error);
    if (error) {
        throw renameFailure(error);
    }
}

/// A Trash folder that can take an item, and what its records name paths relative to.
struct TrashFolder {
    fs::path folder;
    /// The top folder of the file system for a per-volume Trash, whose records hold relative paths; empty for
    /// the home Trash, whose records hold absolute ones.
    fs::path topFolder;
};

/// Makes a folder of the Trash with the owner-only mode file managers expect of it; true when it is there
/// afterwards as a real folder of ours (a link or someone else's folder is never used).
bool makeTrashFolder(const fs::path &folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat status {
    };
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
}

bool makeTrash(const fs::path &trash)
{
    return makeTrashFolder(trash) && makeTrashFolder(trash / "files") && makeTrashFolder(trash / "info");
}

/// The folder at the top of the file system that holds `folder` (an existing, absolute, link-free path).
fs::path topFolderOf(fs::path folder)
{
    const auto device = Volumes::deviceOf(folder);
    while (folder.has_relative_path() && Volumes::deviceOf(folder.parent_path()) == device) {
        folder = folder.parent_path();
    }
    return folder;
}

/// The Trash for an item on the file system `device` whose folder is `parent`: the home Trash when it lives on
/// that file system, else the file system's own "$top/.Trash/$uid" (when ".Trash" is a sticky folder, not a
/// link) or "$top/.Trash-$uid", as file managers look for them. Made when missing; nothing when none can be.
std::optional<TrashFolder> trashFor(dev_t device, const fs::path &parent)
{
    // the home Trash: the user's data folder's "Trash"
    if (const auto home = StoreFolders::groupContainer("Trash");
        home && Volumes::deviceOf(Volumes::nearestExisting(*home)) == device) {
        std::error_code error;
        fs::create_directories(home->parent_path(), error);
        if (!error && makeTrash(*home) && Volumes::deviceOf(*home / "files") == device) {
            return TrashFolder{*home, {}};
        }
        return std::nullopt;
    }
    std::error_code error;
    const fs::path top = topFolderOf(fs::canonical(parent, error));
    if (error) {
        return std::nullopt;
    }
    const std::string uid = std::to_string(::getuid());
    struct stat shared {
    };
    if (::lstat((top / ".Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) != 0
        && makeTrash(top / ".Trash" / uid)) {
        return TrashFolder{top / ".Trash" / uid, top};
    }
    if (makeTrash(top / (".Trash-" + uid))) {
        return TrashFolder{top / (".Trash-" + uid), top};
    }
    return std::nullopt;
}

/// The Trash for the item, after the checks `hasSystemTrash` answers for.
std::optional<TrashFolder> systemTrashFor(const fs::path &path)
{
    struct statvfs volume {
    };
    if (::statvfs(path.parent_path().c_str(), &volume) != 0 || (volume.f_flag & ST_RDONLY) != 0) {
        return std::nullopt;
    }
    const auto device = lexists(path) ? Volumes::deviceOf(path, false) : Volumes::deviceOf(path.parent_path());
    if (!device) {
        return std::nullopt;
    }
    return trashFor(*device, path.parent_path());
}

/// The original path as a trash record holds it: percent-encoded except for unreserved characters and "/".
std::string encodedPath(const std::string &path)
{
    static constexpr std::string_view hex = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

/// The deletion date in local time, as file managers read it.
std::string localDeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &local);
    return {text.data(), length};
}

/// Writes the whole record to a freshly created descriptor and flushes it.
bool writeRecord(int fd, std::string_view record)
{
    while (!record.empty()) {
        const ssize_t written = ::write(fd, record.data(), record.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        record.remove_prefix(static_cast<std::size_t>(written));
    }
    return ::fsync(fd) == 0;
}

} // namespace

Failure::Failure(Case value)
    : std::runtime_error("trash move failure")
    , m_value(value)
{
}

std::string_view Failure::name() const
{
    constexpr std::array<std::string_view, 4> names{"failed", "noTrash", "otherVolume", "occupied"};
    return names.at(m_value.index());
}

bool lexists(const fs::path &path)
{
    struct stat status {
    };
    return ::lstat(path.c_str(), &status) == 0;
}

fs::path freeName(std::string_view name, const fs::path &folder, const Exists &exists)
{
    fs::path candidate = folder / name;
    if (!exists(candidate)) {
        return candidate;
    }
    const FileNames::Split parts = FileNames::split(name);
    for (std::int64_t n = 2;; ++n) {
        candidate = folder / FileNames::numbered(parts.base, n, parts.ext);
        if (!exists(candidate)) {
            return candidate;
        }
    }
}

bool sameVolume(const fs::path &item, const fs::path &folder)
{
    const auto itemDevice = Volumes::deviceOf(item, false);
    const auto folderDevice = Volumes::deviceOf(folder, true);
    return itemDevice && folderDevice && *itemDevice == *folderDevice;
}

bool hasSystemTrash(const fs::path &item)
{
    return systemTrashFor(itemPath(item)).has_value();
}

fs::path toSystemTrash(const fs::path &item)
{
    const fs::path path = itemPath(item);
    const std::optional<TrashFolder> found = systemTrashFor(path);
    if (!found) {
        throw Failure(Failure::NoTrash{});
    }
    const fs::path &trash = found->folder;
    const std::string name = path.filename().string();
    // a per-volume Trash records where the item was relative to the volume's top, so that it restores wherever
    // the volume is mounted next time
    std::error_code error;
    const fs::path original = found->topFolder.empty()
        ? path
        : (fs::canonical(path.parent_path(), error) / name).lexically_relative(found->topFolder);
    const std::string record =
        "[Trash Info]\nPath=" + encodedPath(original.string()) + "\nDeletionDate=" + localDeletionDate() + "\n";
    // a name is ours once its record exists: the record is made exclusively first, the item follows it
    int collisions = 0;
    for (std::int64_t n = 1;; ++n) {
        const std::string candidate = trashName(name, n);
        const fs::path info = trash / "info" / (candidate + std::string(infoExtension));
        const fs::path target = trash / "files" / candidate;
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw fs::filesystem_error("cannot write the Trash record", info, lastError());
        }
        const bool written = writeRecord(fd, record);
        const std::error_code writeError = written ? std::error_code() : lastError();
        ::close(fd);
        if (!written) {
            ::unlink(info.c_str());
            throw fs::filesystem_error("cannot write the Trash record", info, writeError);
        }
        // an item without a record may already sit under this name
        if (lexists(target)) {
            ::unlink(info.c_str());
            continue;
        }
        moveWithoutReplacing(path, target, error);
        if (!error) {
            Volumes::flushFolder(trash / "files");
            return target;
        }
        ::unlink(info.c_str());
        // another process filed an item under this name at the same moment: take the next
        if (error == std::errc::file_exists && ++collisions < 100) {
            continue;
        }
        throw renameFailure(error);
    }
}

fs::path toFolder(const fs::path &item, const fs::path &folder)
{
    if (!sameVolume(item, folder)) {
        throw Failure(Failure::OtherVolume{});
    }
    const fs::path path = itemPath(item);
    const fs::path destination = freeName(path.filename().string(), folder, lexists);
    exclusiveRename(path, destination);
    return destination;
}

void putBack(const fs::path &item, const fs::path &former)
{
    if (lexists(former)) {
        throw Failure(Failure::Occupied{});
    }
    const fs::path parent = itemPath(former).parent_path();
    fs::create_directories(parent);
    exclusiveRename(item, former);
}

} // namespace gantrix::TrashMove
