// StartTurn: one forwarder at a time starts the application for links.
#include "BrantleForward/StartTurn.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace brantle::forward
{

namespace
{

using Clock = StartTurn::Clock;

// how many turns there are: each holder that says nothing costs a waiter one patience more
constexpr int turns = 4;
// how often a holder tells its waiters that it still uses its turn
constexpr std::chrono::milliseconds beatEvery{200};
// the waiters a holder keeps; past them the others wait in the queue of connections
constexpr std::size_t maxWaiters = 256;
// how long a waiter lets a name that is taken but not listened on be, before it looks again
constexpr std::chrono::milliseconds refusedPause{2};
constexpr char beat = '!';

struct Address {
    sockaddr_un socket{};
    socklen_t length = 0;
};

// A bus name too long for an abstract socket's name is named by its hash.
std::string shortName(std::string_view busName)
{
    constexpr std::size_t room = 64;
    if (busName.size() <= room) {
        return std::string(busName);
    }
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : busName) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (int shift = 60; shift >= 0; shift -= 4) {
        text.push_back(hex[(hash >> shift) & 15]);
    }
    return text;
}

// The turn's name in the abstract socket space, which holds no file: "brantle-start/<uid>/<bus name>/<turn>".
Address addressOf(std::string_view busName, int turn)
{
    const std::string name =
        "brantle-start/" + std::to_string(::getuid()) + "/" + shortName(busName) + "/" + std::to_string(turn);
    Address address;
    address.socket.sun_family = AF_UNIX;
    // the leading NUL makes the name abstract
    std::memcpy(address.socket.sun_path + 1, name.data(), name.size());
    address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// A new socket that has taken `step` (bind or connect) with `address`; -1, `error` saying why, when it has not.
int socketAt(const Address &address, int (*step)(int, const sockaddr *, socklen_t), int &error)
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

// The holder's side, on a thread of its own: every waiter hears at once and then at every beat that the turn is in
// use, until `stop` is signalled. A stopped process says nothing, so its waiters pass it over.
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
            if (waiter >= 0) {
                waits.push_back({waiter, POLLIN, 0});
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
    // nothing within the patience, nothing before the end, or it is another user's
    silent,
    // the name is taken but nobody listens on it (yet, or any more)
    refused,
    // no socket could be had
    failed,
};

// Listens to the holder of the turn at `address` until it ends the turn, falls silent, or `until`.
Heard listenTo(const Address &address, Clock::time_point until)
{
    int why = 0;
    const int fd = socketAt(address, ::connect, why);
    if (fd < 0) {
        // a queue of connections that is full belongs to a holder that takes none
        return why == ECONNREFUSED ? Heard::refused : why == EAGAIN ? Heard::silent : Heard::failed;
    }
    // a name another user took is no turn of this user's
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return Heard::silent;
    }
    bool spoke = false;
    Heard heard = Heard::silent;
    for (;;) {
        const auto now = Clock::now();
        if (now >= until) {
            break;
        }
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, milliseconds(std::min(until - now, Clock::duration(StartTurn::patience))));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        char said[64];
        const ssize_t got = (wait.revents & POLLIN) != 0 ? ::recv(fd, said, sizeof said, 0) : 0;
        if (got > 0) {
            spoke = true;
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        // the turn's end, heard from a holder that said it used it
        heard = spoke ? Heard::ended : Heard::silent;
        break;
    }
    ::close(fd);
    return heard;
}

} // namespace

StartTurn::StartTurn(std::string_view busName)
    : m_busName(busName)
{
}

StartTurn::~StartTurn()
{
    if (m_answering.joinable()) {
        const std::uint64_t one = 1;
        (void)::write(m_stop, &one, sizeof one);
        m_answering.join();
    }
    for (const int fd : {m_listener, m_stop}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

StartTurn::Taking StartTurn::take(int turn)
{
    int why = 0;
    const int listener = socketAt(addressOf(m_busName, turn), ::bind, why);
    if (listener < 0) {
        return why == EADDRINUSE ? Taking::held : Taking::failed;
    }
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    if (stop < 0 || ::listen(listener, static_cast<int>(maxWaiters)) != 0) {
        ::close(listener);
        if (stop >= 0) {
            ::close(stop);
        }
        return Taking::failed;
    }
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
    for (; m_turn < turns; ++m_turn) {
        const Address address = addressOf(m_busName, m_turn);
        // a name taken but listened on by nobody: a holder between its two steps, else nobody's turn to wait for
        const auto refusedUntil = Clock::now() + patience;
        for (;;) {
            const Taking taking = take(m_turn);
            if (taking != Taking::held) {
                return taking == Taking::taken ? Waited::taken : Waited::none;
            }
            if (Clock::now() >= until) {
                return Waited::none;
            }
            const Heard heard = listenTo(address, until);
            if (heard == Heard::ended) {
                return Waited::freed;
            }
            if (heard == Heard::failed) {
                return Waited::none;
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
