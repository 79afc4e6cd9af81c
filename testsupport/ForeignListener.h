// A socket that another user listens on, for the tests of what a process takes as this user's own bus.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

/// A unix socket listening at an address (a path, or an abstract name after a NUL byte) in a child process that runs
/// as the user "nobody", until destroyed. Only root can start one: `started()` says whether it listens.
class ForeignListener final
{
public:
    explicit ForeignListener(const std::string &address)
    {
        const passwd *user = ::getpwnam("nobody");
        int ready[2] = {-1, -1};
        if (::geteuid() != 0 || user == nullptr || address.empty() || address.size() >= sizeof(sockaddr_un{}.sun_path)
            || ::pipe2(ready, O_CLOEXEC) != 0) {
            return;
        }
        // a path is bound from inside its folder, which the other user need not reach from the root
        const bool abstract = address.front() == '\0';
        const std::size_t slash = abstract ? std::string::npos : address.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : address.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? address : address.substr(slash + 1);
        const uid_t uid = user->pw_uid;
        const gid_t gid = user->pw_gid;
        const pid_t parent = ::getpid();
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            sockaddr_un where{};
            where.sun_family = AF_UNIX;
            std::memcpy(where.sun_path, name.data(), name.size());
            const auto length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 0 : 1));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
                ::_exit(1);
            }
            // the credentials change first: it clears the signal for the parent's end, which is set after it
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0
                || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent || fd < 0
                || ::bind(fd, reinterpret_cast<const sockaddr *>(&where), length) != 0 || ::listen(fd, 8) != 0
                || ::write(ready[1], "1", 1) != 1) {
                ::_exit(1);
            }
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char said = 0;
        m_started = m_child > 0 && ::read(ready[0], &said, 1) == 1;
        ::close(ready[0]);
    }
    ~ForeignListener()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    ForeignListener(const ForeignListener &) = delete;
    ForeignListener &operator=(const ForeignListener &) = delete;

    /// True while the other user's process listens.
    bool started() const { return m_started; }

private:
    pid_t m_child = -1;
    bool m_started = false;
};

} // namespace testsupport
