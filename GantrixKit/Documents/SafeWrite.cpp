// Scratch folders and the flushed, never-replacing move of a finished result file.
#include "GantrixKit/Documents/SafeWrite.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GantrixKit/Documents/FileNames.h"
#include "GantrixKit/Documents/TrashMove.h"
#include "GantrixKit/Documents/Volumes.h"
#include "GantrixKit/FileIO.h"
#include "GantrixKit/StoreFolders.h"
#include "GantrixKit/Uuid.h"

namespace gantrix::SafeWrite
{
namespace
{

namespace fs = std::filesystem;

std::optional<fs::path> makeTemporaryFolder(const fs::path &parent, std::string_view prefix)
{
    // mkdtemp rewrites the six X characters in place in pattern's buffer. The same string then
    // names the folder it made, with mode 0700.
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    return fs::path(pattern);
}

void removeQuietly(const fs::path &folder)
{
    std::error_code ignored;
    // The error_code overload does not throw, so cleanup cannot replace the error being reported.
    fs::remove_all(folder, ignored);
}

/// Flushes a finished file (or folder) to disk before it is published; a symbolic link has nothing to flush.
bool flushed(const fs::path &path)
{
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, which counts as success. O_NONBLOCK keeps
    // a FIFO from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return errno == ELOOP;
    }
    // EINVAL means the file type does not support syncing, which is also taken as flushed.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

/// The target must be a single name inside the destination: "a/b", "." or ".." would lead elsewhere.
bool staysIn(const fs::path &target, const fs::path &destination)
{
    // Normalizing and dropping a trailing empty name makes "/docs" and "/docs/" compare equal. So
    // destination "/docs/" accepts "/docs/a.pdf" but not "/docs/sub/a.pdf".
    const auto folderOf = [](fs::path path) {
        path = path.lexically_normal();
        return path.has_filename() ? path : path.parent_path();
    };
    const std::string name = target.filename().string();
    return folderOf(target.parent_path()) == folderOf(destination) && !name.empty() && name != "." && name != "..";
}

} // namespace

fs::path scratch(const fs::path &near)
{
    // The scratch folder is sought on the device of the nearest existing folder, so the finished
    // file and its destination share a file system.
    const fs::path anchor = Volumes::nearestExisting(near);
    const std::optional<dev_t> device = Volumes::deviceOf(anchor);
    if (device) {
        std::vector<fs::path> candidates;
        // TMPDIR is tried first, and only when it is an absolute path.
        if (const char *tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir == '/') {
            candidates.emplace_back(tmpdir);
        }
        candidates.insert(candidates.end(), {"/tmp", "/var/tmp", StoreFolders::caches()});
        for (const fs::path &candidate : candidates) {
            if (Volumes::deviceOf(candidate) == device) {
                if (auto folder = makeTemporaryFolder(candidate, "gantrix-scratch-")) {
                    return *folder;
                }
            }
        }
        // no temporary folder shares the destination's file system (a removable disk): a hidden folder beside it
        if (auto folder = makeTemporaryFolder(anchor, ".gantrix-scratch-")) {
            return *folder;
        }
    }
    // This is reached when the device is unknown or no folder could be made. Its device is not
    // compared with the destination's.
    const fs::path fallback = fs::temp_directory_path() / Uuid::random().text();
    if (::mkdir(fallback.c_str(), 0700) != 0) {
        throw fs::filesystem_error("cannot make a scratch folder",
            fallback,
            std::error_code(errno, std::generic_category()));
    }
    return fallback;
}

namespace detail
{

fs::path write(const fs::path &destination, const Namer &name, const Body &body, const OutputNaming::Exists &exists)
{
    fs::path folder;
    try {
        folder = scratch(destination);
    } catch (const std::exception &) {
        throw SafeWriteError();
    }
    fs::path proposed;
    try {
        // The namer is first asked with every name reported free. This only gives the proposed
        // name and its extension, before anything is written.
        proposed = name([](const fs::path &) {
            return false;
        });
    } catch (const std::invalid_argument &) {
        // an extension that is not part of a file name
        removeQuietly(folder);
        throw SafeWriteError();
    }
    if (!staysIn(proposed, destination)) {
        removeQuietly(folder);
        throw SafeWriteError();
    }
    const fs::path file = folder / FileNames::numbered("out", 1, FileNames::split(proposed.filename().string()).ext);
    try {
        body(file);
    } catch (...) {
        removeQuietly(folder);
        throw;
    }
    std::error_code error;
    // The comma operator runs create_directories and then tests its error code. A missing or
    // unflushed file, or a destination that cannot be made, ends in SafeWriteError.
    if (!TrashMove::lexists(file) || !flushed(file) || (fs::create_directories(destination, error), error)) {
        removeQuietly(folder);
        throw SafeWriteError();
    }
    // Each round asks the namer again with the real existence test, for at most 50 rounds.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const fs::path target = name(exists);
        moveWithoutReplacing(file, target, error);
        if (!error) {
            // The destination folder is flushed after the move, so the new entry reaches the disk
            // before its path is returned.
            Volumes::flushFolder(destination);
            removeQuietly(folder);
            return target;
        }
        // another writer took the name since it was chosen: the next round picks the next free one
        if (error != std::errc::file_exists) {
            break;
        }
    }
    removeQuietly(folder);
    throw SafeWriteError();
}

} // namespace detail

fs::path writeNear(const fs::path &near,
    std::string_view ext,
    const std::optional<std::string> &suffix,
    const std::optional<fs::path> &folder,
    const Body &body)
{
    fs::path destination = folder ? *folder : near.parent_path();
    // A bare file name such as "report.pdf" has an empty parent, which becomes ".", the current
    // folder.
    if (destination.empty()) {
        destination = ".";
    }
    return detail::write(
        destination,
        [&](const OutputNaming::Exists &exists) {
            return OutputNaming::url(near, ext, suffix, destination, exists);
        },
        body,
        TrashMove::lexists);
}

fs::path writeNamed(std::string_view name, std::string_view ext, const fs::path &folder, const Body &body)
{
    return detail::write(
        folder,
        [&](const OutputNaming::Exists &exists) {
            return OutputNaming::named(name, ext, folder, exists);
        },
        body,
        TrashMove::lexists);
}

} // namespace gantrix::SafeWrite
