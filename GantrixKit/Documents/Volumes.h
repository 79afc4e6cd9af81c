// File-system helpers: device numbers, the nearest existing folder and flushing a folder.
#pragma once

#include <filesystem>
#include <optional>

#include <sys/types.h>

namespace gantrix::Volumes
{

/// The device number of the file system holding `path`, following a final symbolic link or not; nothing when the
/// path cannot be looked at.
std::optional<dev_t> deviceOf(const std::filesystem::path &path, bool followLink = true);

/// `path` made absolute, or its nearest ancestor that exists.
std::filesystem::path nearestExisting(const std::filesystem::path &path);

/// Makes finished renames in `folder` durable; a folder that cannot be flushed undoes nothing.
void flushFolder(const std::filesystem::path &folder);

} // namespace gantrix::Volumes
