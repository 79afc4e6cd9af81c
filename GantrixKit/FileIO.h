// Atomic writes, never-replacing moves, strict reads, private folders and stale temporary cleanup.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "GantrixKit/Expected.h"

namespace gantrix
{

/// The mode of files anyone may read (less the umask).
inline constexpr std::filesystem::perms sharedFileMode = std::filesystem::perms(0666);
/// The mode of files that hold a secret: only their owner reads and writes them.
inline constexpr std::filesystem::perms secretFileMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

/// Writes `bytes` to `path` so that a reader sees either the old file or the complete new one: creates the missing
/// folders, writes a temporary file in the same folder, created with `mode` (less the umask) from its first byte and
/// locked (flock) until it is renamed, flushes it to disk and renames it over `path`. When `path` is a symbolic
/// link, the file its chain of links ends at is replaced (the temporary file sits beside it) and the link stays; a
/// link to nothing is an error (ENOENT) and is left alone. Only a regular file is ever replaced: a folder gives
/// EISDIR, a pipe, device or socket EINVAL. Throws std::filesystem::filesystem_error; on failure `path` is left as it
/// was and no temporary file remains. A write past the process's file-size limit is such a failure (EFBIG), refused
/// before a byte is written.
void writeFileAtomically(const std::filesystem::path &path,
    std::string_view bytes,
    std::filesystem::perms mode = sharedFileMode);

/// As `writeFileAtomically`, only while the file still holds `expected` (nothing: no file is there), checked just
/// before the rename; gives false and changes nothing when it holds something else. Throws as above.
bool replaceFileIfUnchanged(const std::filesystem::path &path,
    const std::optional<std::string> &expected,
    std::string_view bytes,
    std::filesystem::perms mode = sharedFileMode);

/// Where a write to `path` lands: `path` itself, or when it is a symbolic link, the end of its chain of links.
/// Throws std::filesystem::filesystem_error: ENOENT for a link to nothing, ELOOP for a chain without end.
std::filesystem::path resolveWriteTarget(const std::filesystem::path &path);

/// The process id recorded in `name` when it is a name `writeFileAtomically` of a program with this process's
/// bundle identifier gives its temporary files (".gantrix-temp.<bundle id>.<pid>.<eight letters or digits>." and
/// the target's name, cut to fit); nothing for every other name.
std::optional<long> ownTemporaryWriter(std::string_view name);

/// Removes from `folder` (not below it), and from the folders that the targets of the links in it sit in, the
/// temporary files that an interrupted `writeFileAtomically` of this program left: only names of its own pattern,
/// only regular files (never links) owned by this user, never one its writer still holds locked (a write in
/// progress, in whatever process), and while the process the name records runs, only one last changed at least
/// `minimumAge` ago (its pid reused). Gives the paths removed; failures are skipped.
std::vector<std::filesystem::path> removeStaleTemporaries(const std::filesystem::path &folder,
    std::chrono::seconds minimumAge = std::chrono::hours(1));

/// Whether other users can reach what a folder holds.
enum class FolderPrivacy {
    /// This user owns the folder and only this user may read or enter it.
    ownerOnly,
    /// Another user owns the folder, so it could not be closed: secrets do not belong in it.
    readableByOthers,
};

/// Creates `folder` (and missing parents) when needed and closes it to other users (mode 0700) when this user
/// owns it; a folder of another user is left as it is and reported. The io error (with the system's code) when the
/// folder cannot be created, examined or closed.
Expected<FolderPrivacy> makePrivateFolder(const std::filesystem::path &folder);

/// Renames `from` to `to` in one step, failing with EEXIST (and changing nothing) when `to` already exists; the io
/// error (with the system's code) on failure.
Expected<void> moveWithoutReplacing(const std::filesystem::path &from, const std::filesystem::path &to);

/// As above, reporting a failure through `error` (cleared on success).
void moveWithoutReplacing(const std::filesystem::path &from,
    const std::filesystem::path &to,
    std::error_code &error) noexcept;

/// The whole content of the regular file at `path`. On failure gives "" and sets `error`: ENOENT or ENOTDIR when
/// nothing is there, EISDIR for a folder, EINVAL for another non-regular file, else the system's reason.
std::string readFile(const std::filesystem::path &path, std::error_code &error);

/// As above, for a file of at most `maxBytes`: a larger one (on record, or grown while read) is refused with EFBIG
/// after reading no more than `maxBytes` + 1 bytes, so its size costs neither time nor memory.
std::string readFile(const std::filesystem::path &path, std::error_code &error, std::size_t maxBytes);

/// EFBIG when a file of `size` bytes would pass this process's file-size limit (RLIMIT_FSIZE), else nothing. A
/// write is measured with it first: past the limit the system would end the process (SIGXFSZ) instead of failing.
std::error_code fileSizeLimitError(std::uintmax_t size);

/// True when `error` means that nothing exists at the path read (as opposed to something that cannot be read).
bool isMissingFileError(const std::error_code &error);

} // namespace gantrix
