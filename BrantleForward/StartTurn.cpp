// StartTurn: one forwarder at a time starts the application for links.
#include "BrantleForward/StartTurn.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Platform/InstanceDoor.h"

namespace brantle::forward
{

namespace
{

using Clock = StartTurn::Clock;

// how many turns there are: each holder that does not speak costs a waiter one patience more
constexpr int turns = 4;
// how often a holder tells its waiters that it still uses its turn
constexpr std::chrono::milliseconds beatEvery{200};
// the waiters a holder keeps; past them the others wait in the queue of connections
constexpr std::size_t maxWaiters = 256;
// how long a waiter lets a turn that is locked but not listened on be, before it looks again
constexpr std::chrono::milliseconds refusedPause{2};
// what a holder says first to each waiter, and then again and again: only a holder that says these is waited for
constexpr std::string_view hello = "brantle-start-turn/1\n";
constexpr char beat = '.';

// A new socket that has taken `step` (bind or connect) with `address`; -1, `error` saying why, when it has not.
int socketAt(const platform::FolderSocket &address, int (*step)(int, const sockaddr *, socklen_t), int &error)
{
    // never inherited by the application: a turn ends with the forwarder that holds it
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && step(fd, reinterpret_cast<const sockaddr *>(&address.socket), address.length) == 0) {
        return fd;
    }
    error = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    return -1;
}

int milliseconds(Clock::duration duration)
{
    const auto count = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    return static_cast<int>(std::clamp<decltype(count)>(count, 0, 60'000));
}

// The holder's side, on a thread of its own: every waiter is greeted at once and then hears at every beat that the
// turn is in use, until `stop` is signalled. A stopped process says nothing, so its waiters pass it over.
void answer(int listener, int stop)
{
    std::vector<pollfd> waits{{stop, POLLIN, 0}, {listener, POLLIN, 0}};
    for (;;) {
        waits[1].events = waits.size() < maxWaiters + 2 ? POLLIN : 0;
        const int ready = ::poll(waits.data(), waits.size(), static_cast<int>(beatEvery.count()));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if ((waits[0].revents & POLLIN) != 0) {
            break;
        }
        if ((waits[1].revents & POLLIN) != 0) {
            const int waiter = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            // the greeting fits any socket's buffer: a waiter it does not reach at once is gone
            if (waiter >= 0
                && ::send(waiter, hello.data(), hello.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                    == static_cast<ssize_t>(hello.size())) {
                waits.push_back({waiter, POLLIN, 0});
            } else if (waiter >= 0) {
                ::close(waiter);
            }
        }
        for (auto waiter = waits.begin() + 2; waiter != waits.end();) {
            // a waiter says nothing: anything it sends is its leaving
            const bool left = (waiter->revents & (POLLIN | POLLHUP | POLLERR)) != 0
                || (::send(waiter->fd, &beat, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN);
            if (left) {
                ::close(waiter->fd);
                waiter = waits.erase(waiter);
            } else {
                waiter->revents = 0;
                ++waiter;
            }
        }
    }
    for (auto waiter = waits.begin() + 2; waiter != waits.end(); ++waiter) {
        ::close(waiter->fd);
    }
}

// What a waiter heard of the process that holds a turn.
enum class Heard {
    // it ended its turn after it had said it used it
    ended,
    // not the turn's words within the patience, nothing before the end, or it is another user's
    silent,
    // the turn is locked but nobody listens at its socket (yet, or any more)
    refused,
};

// Listens to the holder of the turn at `address` until it ends the turn, falls silent, or `until`. A holder is one
// only once it has said the turn's greeting, within the patience, and after it nothing but beats.
Heard listenTo(const platform::FolderSocket &address, Clock::time_point until)
{
    int why = 0;
    const int fd = socketAt(address, ::connect, why);
    if (fd < 0) {
        // nothing at the name, or a socket nobody listens on: a holder between its steps, or one that has gone.
        // A queue of connections that is full belongs to a holder that takes none.
        return why == ECONNREFUSED || why == ENOENT ? Heard::refused : Heard::silent;
    }
    // only this user can reach the folder; a socket of anyone else's is still no turn of this user's
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return Heard::silent;
    }
    const auto greetBy = Clock::now() + StartTurn::patience;
    std::size_t greeted = 0;
    Heard heard = Heard::silent;
    for (;;) {
        const auto now = Clock::now();
        const bool spoke = greeted == hello.size();
        if (now >= until || (!spoke && now >= greetBy)) {
            break;
        }
        const auto wait =
            std::min({until - now, Clock::duration(StartTurn::patience), spoke ? until - now : greetBy - now});
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, milliseconds(wait));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            break;
        }
        char said[64];
        const ssize_t got = (ready.revents & POLLIN) != 0 ? ::recv(fd, said, sizeof said, 0) : 0;
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (got <= 0) {
            // the turn's end, heard from a holder that said it used it
            heard = spoke ? Heard::ended : Heard::silent;
            break;
        }
        bool words = true;
        for (const char c : std::string_view(said, static_cast<std::size_t>(got))) {
            if (greeted < hello.size()) {
                words = words && c == hello[greeted];
                ++greeted;
            } else {
                words = words && c == beat;
            }
        }
        if (!words) {
            // a program that speaks anything else is not a forwarder holding its turn
            break;
        }
    }
    ::close(fd);
    return heard;
}

} // namespace

StartTurn::StartTurn(std::string_view busName, const std::map<std::string, std::string> &environment)
    : m_busName(busName)
{
    m_folder = platform::openOwnFolder(environment, m_folderName, true);
}

StartTurn::~StartTurn()
{
    if (m_answering.joinable()) {
        const std::uint64_t one = 1;
        (void)::write(m_stop, &one, sizeof one);
        m_answering.join();
    }
    if (m_held) {
        // the next holder would remove it too; gone first, a waiter that comes now finds the turn free at once
        (void)::unlinkat(m_folder, socketName(m_busName, m_turn).c_str(), 0);
    }
    for (const int fd : {m_listener, m_stop, m_lock, m_folder}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::string StartTurn::lockName(std::string_view busName, int turn)
{
    return platform::fileNameOf(busName) + ".start-" + std::to_string(turn) + ".lock";
}

std::string StartTurn::socketName(std::string_view busName, int turn)
{
    return platform::fileNameOf(busName) + ".start-" + std::to_string(turn) + ".socket";
}

StartTurn::Taking StartTurn::take(int turn)
{
    const int lock = ::openat(m_folder,
        lockName(m_busName, turn).c_str(),
        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
        S_IRUSR | S_IWUSR);
    struct stat status {
    };
    if (lock < 0 || ::fstat(lock, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (lock >= 0) {
            ::close(lock);
        }
        return Taking::failed;
    }
    // the lock frees when its holder ends, however it ends
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(lock);
        return held ? Taking::held : Taking::failed;
    }
    // a socket left by a holder that ended goes: nobody else binds the name while this process holds the lock
    const std::string socket = socketName(m_busName, turn);
    (void)::unlinkat(m_folder, socket.c_str(), 0);
    int why = 0;
    const int listener = socketAt(platform::socketIn(m_folder, m_folderName, socket), ::bind, why);
    const int stop = listener >= 0 ? ::eventfd(0, EFD_CLOEXEC) : -1;
    if (stop < 0 || ::listen(listener, static_cast<int>(maxWaiters)) != 0) {
        if (listener >= 0) {
            ::close(listener);
            (void)::unlinkat(m_folder, socket.c_str(), 0);
        }
        if (stop >= 0) {
            ::close(stop);
        }
        ::close(lock);
        return Taking::failed;
    }
    m_lock = lock;
    m_listener = listener;
    m_stop = stop;
    try {
        m_answering = std::thread(answer, listener, stop);
    } catch (const std::system_error &) {
        // held without a word (no thread to be had): waiters pass it over after their patience
    }
    m_held = true;
    return Taking::taken;
}

StartTurn::Waited StartTurn::await(Clock::time_point until)
{
    if (m_held) {
        return Waited::taken;
    }
    if (m_folder < 0) {
        return Waited::none;
    }
    for (; m_turn < turns; ++m_turn) {
        const platform::FolderSocket address =
            platform::socketIn(m_folder, m_folderName, socketName(m_busName, m_turn));
        // a turn locked but listened on by nobody: a holder between its steps, else nobody's turn to wait for
        const auto refusedUntil = Clock::now() + patience;
        for (;;) {
            const Taking taking = take(m_turn);
            if (taking == Taking::taken) {
                return Waited::taken;
            }
            // a turn that cannot be had (something else at its lock's name) is passed over as a silent one
            if (taking == Taking::failed || Clock::now() >= until) {
                break;
            }
            const Heard heard = listenTo(address, until);
            if (heard == Heard::ended) {
                return Waited::freed;
            }
            if (heard == Heard::silent || Clock::now() >= refusedUntil) {
                break;
            }
            std::this_thread::sleep_for(refusedPause);
        }
        if (Clock::now() >= until) {
            return Waited::none;
        }
    }
    return Waited::none;
}

} // namespace brantle::forward
