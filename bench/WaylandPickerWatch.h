// Tells when a Wayland client's window of a given title got its first frame, from the client's own protocol log
// (WAYLAND_DEBUG=client on its errors): no compositor has to offer a way to watch other clients' windows.
#pragma once

#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/BenchDesktop.h"

namespace bench
{

/// Starts a program with this process's environment, its output thrown away and its errors readable on `errors`.
inline pid_t startWithErrors(const std::vector<std::string> &arguments, int &errors)
{
    std::vector<char *> argv;
    for (const std::string &a : arguments) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        fail("no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (error != 0) {
        fail("cannot start " + arguments.front());
    }
    errors = pipeFds[0];
    return pid;
}

/// `file` emptied (the set-aside copy beside it gone too) and open for reading from its start: the background log of
/// an instance the forwarder is about to start detached, where its errors and so its protocol log go.
inline int freshLog(const std::filesystem::path &file)
{
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::filesystem::remove(file.string() + ".1", ignored);
    ::close(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail("cannot read " + file.string());
    }
    return fd;
}

/// Reads a client's protocol log from `fd` (which it closes), a pipe or a file it follows as it grows: the xdg-shell
/// toplevel titled `title` is followed to its wl_surface, and the first commit of that surface after a buffer was
/// attached is its first frame.
class WaylandPickerWatch final
{
public:
    WaylandPickerWatch(int fd, std::string title)
        : m_fd(fd)
        , m_title("set_title(\"" + std::move(title) + "\")")
    {
        struct stat status {
        };
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            // a file ends only for now: its writer appends, and inotify tells when
            m_grows = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
            inotify_add_watch(m_grows, ("/proc/self/fd/" + std::to_string(fd)).c_str(), IN_MODIFY);
        }
    }
    ~WaylandPickerWatch()
    {
        ::close(m_fd);
        if (m_grows >= 0) {
            ::close(m_grows);
        }
    }
    WaylandPickerWatch(const WaylandPickerWatch &) = delete;
    WaylandPickerWatch &operator=(const WaylandPickerWatch &) = delete;

    /// CLOCK_MONOTONIC nanoseconds at which the commit was read; none within `patience` or when the log ended.
    std::optional<long long> waitFirstFrame(std::chrono::steady_clock::duration patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        pollfd wait{m_grows >= 0 ? m_grows : m_fd, POLLIN, 0};
        std::string pending;
        while (std::chrono::steady_clock::now() < deadline) {
            // a pipe: wait for words or its end
            if (m_grows < 0 && ::poll(&wait, 1, 100) <= 0) {
                continue;
            }
            char chunk[65536];
            const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
            if (got == 0 && m_grows < 0) {
                return std::nullopt;
            }
            if (got <= 0) {
                // a file at its end for now: wait until it grows
                if (m_grows >= 0) {
                    ::poll(&wait, 1, 100);
                    while (::read(m_grows, chunk, sizeof chunk) > 0) { }
                }
                continue;
            }
            const long long at = monotonicNs();
            pending.append(chunk, static_cast<std::size_t>(got));
            for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                const bool done = read(pending.substr(0, end));
                pending.erase(0, end + 1);
                if (done) {
                    return at;
                }
            }
        }
        return std::nullopt;
    }

private:
    // the object named after `marker` in `line` ("xdg_surface@" gives "xdg_surface@24"); empty when none
    static std::string object(const std::string &line, const std::string &marker, std::size_t from = 0)
    {
        const std::size_t at = line.find(marker, from);
        if (at == std::string::npos) {
            return {};
        }
        std::size_t end = at + marker.size();
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) != 0) {
            ++end;
        }
        return line.substr(at, end - at);
    }

    // true once the titled window's first frame was committed
    bool read(const std::string &line)
    {
        if (line.find(" -> ") == std::string::npos) {
            return false;
        }
        if (line.find(".get_xdg_surface(new id ") != std::string::npos) {
            m_surfaceOf[object(line, "xdg_surface@")] = object(line, "wl_surface@");
        } else if (line.find(".get_toplevel(new id ") != std::string::npos) {
            m_xdgOf[object(line, "xdg_toplevel@")] = object(line, "xdg_surface@");
        } else if (line.find(m_title) != std::string::npos) {
            m_surface = m_surfaceOf[m_xdgOf[object(line, "xdg_toplevel@")]];
        } else if (!m_surface.empty() && line.find(m_surface + ".attach(wl_buffer@") != std::string::npos) {
            m_attached = true;
        } else if (m_attached && line.find(m_surface + ".commit()") != std::string::npos) {
            return true;
        }
        return false;
    }

    int m_fd;
    int m_grows = -1;
    std::string m_title;
    std::map<std::string, std::string> m_surfaceOf;
    std::map<std::string, std::string> m_xdgOf;
    std::string m_surface;
    bool m_attached = false;
};

} // namespace bench
