// BackgroundLog: the file an instance started in the background writes its output to, and its bound.
#include "Brantle/intake/BackgroundLog.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GantrixKit/Bundle.h"
#include "GantrixKit/Log.h"

namespace brantle::BackgroundLog
{

namespace fs = std::filesystem;

std::optional<fs::path> path()
{
    fs::path folder;
    if (const char *state = std::getenv("XDG_STATE_HOME"); state != nullptr && fs::path(state).is_absolute()) {
        folder = state;
    } else if (const char *home = std::getenv("HOME"); home != nullptr && fs::path(home).is_absolute()) {
        folder = fs::path(home) / ".local/state";
    } else {
        return std::nullopt;
    }
    folder /= gantrix::Bundle::mainIdentifier().value_or(std::string(gantrix::Bundle::fallbackIdentifier));
    return folder / "brantle.log";
}

std::optional<fs::path> open()
{
    const auto file = path();
    if (!file) {
        return std::nullopt;
    }
    std::error_code ec;
    fs::create_directories(file->parent_path(), ec);
    const int fd = ::open(file->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return std::nullopt;
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    return file;
}

void bound()
{
    // the log tells whether its output is still this file each time it writes
    if (const auto file = path()) {
        gantrix::Log::keepFileUnder(*file, maxBytes);
    }
}

} // namespace brantle::BackgroundLog
