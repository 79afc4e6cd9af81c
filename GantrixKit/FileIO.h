#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace gantrix
{

/// Writes `bytes` to `path` so that a reader sees either the old file or the complete new one: creates the missing
/// folders, writes a temporary file in the same folder, flushes it to disk and renames it over `path`.
/// Throws std::filesystem::filesystem_error; on failure `path` is left as it was and no temporary file remains.
void writeFileAtomically(const std::filesystem::path &path, std::string_view bytes);

/// Renames `from` to `to` in one step, failing with EEXIST (and changing nothing) when `to` already exists.
/// Throws std::filesystem::filesystem_error.
void moveWithoutReplacing(const std::filesystem::path &from, const std::filesystem::path &to);

/// As above, reporting a failure through `error` (cleared on success) instead of throwing.
void moveWithoutReplacing(const std::filesystem::path &from,
    const std::filesystem::path &to,
    std::error_code &error) noexcept;

/// The whole content of the regular file at `path`. On failure gives "" and sets `error`: ENOENT or ENOTDIR when
/// nothing is there, EISDIR for a folder, EINVAL for another non-regular file, else the system's reason.
std::string readFile(const std::filesystem::path &path, std::error_code &error);

/// True when `error` means that nothing exists at the path read (as opposed to something that cannot be read).
bool isMissingFileError(const std::error_code &error);

} // namespace gantrix
