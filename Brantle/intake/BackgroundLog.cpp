// BackgroundLog: the file an instance started in the background writes its output to, and its bound.
#include "Brantle/intake/BackgroundLog.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "BrantleForward/ColdStart.h"
#include "BrantleForward/Programs.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/Log.h"

namespace brantle::BackgroundLog
{

namespace fs = std::filesystem;

std::optional<fs::path> path()
{
    const auto file = programs::backgroundLog(std::getenv("XDG_STATE_HOME"),
        std::getenv("HOME"),
        gantrix::Bundle::mainIdentifier().value_or(std::string(gantrix::Bundle::fallbackIdentifier)));
    return file ? std::optional<fs::path>(*file) : std::nullopt;
}

std::optional<fs::path> open()
{
    const auto file = path();
    if (!file) {
        return std::nullopt;
    }
    const int fd = ColdStart::openLog(file->string());
    if (fd < 0) {
        return std::nullopt;
    }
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
