// StartTurn: one forwarder at a time starts the application for links.
#include "BrantleForward/StartTurn.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Platform/InstanceAddress.h"

namespace brantle::forward
{

namespace
{

// how often a forwarder waiting for its turn looks whether it is free
constexpr std::chrono::milliseconds look{10};

struct CFree {
    void operator()(char *text) const { std::free(text); }
};

} // namespace

StartTurn::StartTurn(const std::string &runtimeDir, std::string_view busName)
{
    if (runtimeDir.empty() || runtimeDir.front() != '/') {
        return;
    }
    // the folder's own path without links: no name on the way to the file can be swapped once it was checked
    const std::unique_ptr<char, CFree> folder(::realpath(runtimeDir.c_str(), nullptr));
    if (!folder || !platform::isPrivateFolder(folder.get())) {
        return;
    }
    const std::string file = std::string(folder.get()) + "/" + std::string(busName) + ".start";
    // never inherited by the application: the turn ends with the forwarder that holds it
    m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
}

StartTurn::~StartTurn()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool StartTurn::take()
{
    if (m_fd < 0) {
        m_held = true;
        return true;
    }
    int taken = -1;
    do {
        taken = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    m_held = taken == 0;
    return m_held;
}

bool StartTurn::awaitFree(Clock::time_point until) const
{
    if (m_fd < 0 || m_held) {
        return true;
    }
    while (true) {
        // taken and at once given back: free now
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            ::flock(m_fd, LOCK_UN);
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            // a lock that cannot be asked about holds nobody up
            return true;
        }
        if (Clock::now() + look > until) {
            return false;
        }
        std::this_thread::sleep_for(look);
    }
}

} // namespace brantle::forward
