// The load benchmark's browser: appends "<CLOCK_MONOTONIC nanoseconds> <argument>\n" for each argument to the file
// named by its first argument, one write each (whole lines even with many writers), and ends. No C++ runtime, no
// shell: it costs a process start and little more.
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        return 2;
    }
    const int fd = ::open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return 1;
    }
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long stamp = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    static char line[1 << 16];
    for (int i = 2; i < argc; ++i) {
        const int length = std::snprintf(line, sizeof line, "%lld %s\n", stamp, argv[i]);
        if (length > 0 && static_cast<std::size_t>(length) < sizeof line) {
            if (::write(fd, line, static_cast<std::size_t>(length)) != length) {
                return 1;
            }
        }
    }
    ::close(fd);
    return 0;
}
