// File-system helpers: device numbers, the nearest existing folder and flushing a folder.
#include "GantrixKit/Documents/Volumes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gantrix::Volumes
{

namespace fs = std::filesystem;

// Answers file-system questions through POSIX calls: `deviceOf` reads `st_dev` from `stat` or
// `lstat`, `nearestExisting` climbs from a normalized absolute path until `deviceOf` can look at
// it, and `flushFolder` fsyncs a descriptor opened on the folder itself so that renames already
// done inside it reach the disk.
std::optional<dev_t> deviceOf(const fs::path &path, bool followLink)
{
    struct stat status {
    };
    if ((followLink ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0) {
        return std::nullopt;
    }
    return status.st_dev;
}

fs::path nearestExisting(const fs::path &path)
{
    fs::path current = fs::absolute(path).lexically_normal();
    // The root has no relative path, so the climb ends there even when the root cannot be looked
    // at.
    while (!deviceOf(current) && current.has_relative_path()) {
        current = current.parent_path();
    }
    return current;
}

void flushFolder(const fs::path &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace gantrix::Volumes
