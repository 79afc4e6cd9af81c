// LogFile: how a log file is opened, by the start that points a program's output at it and by the log that sets a
// full one aside alike.
#include "GantrixKit/LogFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gantrix::LogFile
{

int open(const std::filesystem::path &path)
{
    // opened without waiting: a pipe or a device put at the name would hold the open (a pipe until someone reads it)
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        return -1;
    }
    struct stat status {
    };
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fchmod(fd, 0600);
    return fd;
}

} // namespace gantrix::LogFile
