// GateDoor: the bus gate's door, where processes of this user call the instance straight, not through the bus.
#include "Platform/BusGateDoor.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <gio/gio.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/BusGateStreams.h"

namespace platform
{

namespace
{

// what is read of one connection at a time, and what may wait to be written to it before it is read no more
constexpr std::size_t chunk = 64 * 1024;

} // namespace

GateDoor::GateDoor(int listener)
    : m_listener(listener)
{
    gchar *guid = g_dbus_generate_guid();
    m_guid = guid;
    g_free(guid);
}

GateDoor::~GateDoor()
{
    shut();
    for (const Peer &peer : m_peers) {
        ::close(peer.fd);
    }
}

void GateDoor::shut()
{
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
}

int GateDoor::prepare(std::vector<pollfd> &fds, GateStreams &streams) const
{
    const auto now = std::chrono::steady_clock::now();
    const bool paused = now < m_paused;
    // a closed or paused listener is passed over by the wait
    fds.push_back({paused ? -1 : m_listener, POLLIN, 0});
    for (const Peer &peer : m_peers) {
        const std::string *out = streams.toPeer(peer.stream.name());
        const bool full = out != nullptr && out->size() >= chunk;
        const bool waiting = out != nullptr && !out->empty();
        fds.push_back({peer.fd, static_cast<short>((full ? 0 : POLLIN) | (waiting ? POLLOUT : 0)), 0});
    }
    if (!paused || m_listener < 0) {
        return -1;
    }
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(m_paused - now).count());
}

void GateDoor::serve(const std::vector<pollfd> &fds, std::size_t first, GateStreams &streams, std::vector<char> &buffer)
{
    ++m_round;
    std::vector<std::size_t> gone;
    for (std::size_t i = 0; i < m_peers.size() && first + 1 + i < fds.size(); ++i) {
        Peer &peer = m_peers[i];
        const pollfd &said = fds[first + 1 + i];
        bool going = false;
        if ((said.revents & POLLIN) != 0) {
            // one chunk of each in turn: a connection that floods waits for the others
            const ssize_t got = ::recv(peer.fd, buffer.data(), std::min(buffer.size(), chunk), 0);
            if (got > 0) {
                peer.heard = m_round;
                going = !peer.stream.take(std::string_view(buffer.data(), static_cast<std::size_t>(got)), streams);
            } else {
                going = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
            }
        } else if ((said.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            going = true;
        }
        std::string *out = streams.toPeer(peer.stream.name());
        if (!going && (said.revents & POLLOUT) != 0 && out != nullptr && !out->empty()) {
            const ssize_t sent = ::send(peer.fd, out->data(), out->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                out->erase(0, static_cast<std::size_t>(sent));
            } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                going = true;
            }
        }
        if (going) {
            gone.push_back(i);
        }
    }
    for (auto i = gone.rbegin(); i != gone.rend(); ++i) {
        close(*i, streams);
    }
    if (first < fds.size() && (fds[first].revents & POLLIN) != 0) {
        accept(streams);
    }
}

void GateDoor::accept(GateStreams &streams)
{
    for (int taken = 0; taken < acceptsAtOnce && m_listener >= 0; ++taken) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // the bus and the client need their descriptors more: the queue waits a while
                m_paused = std::chrono::steady_clock::now() + pauseWhenOut;
            }
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer
            || peer.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        if (m_peers.size() >= mostPeers) {
            // the one quiet longest, with nothing half sent and no call waiting, makes room
            std::optional<std::size_t> quiet;
            for (std::size_t i = 0; i < m_peers.size(); ++i) {
                const Peer &other = m_peers[i];
                if (other.stream.between() && !streams.hasCallsOf(other.stream.name())
                    && (!quiet || other.heard < m_peers[*quiet].heard)) {
                    quiet = i;
                }
            }
            if (!quiet) {
                ::close(fd);
                continue;
            }
            close(*quiet, streams);
        }
        std::string name = std::string(GateStreams::peerPrefix) + std::to_string(++m_named);
        streams.peerCame(name, peer.pid);
        m_peers.push_back(Peer{fd, PeerStream(std::move(name), peer.uid, m_guid), m_round});
    }
}

void GateDoor::close(std::size_t peer, GateStreams &streams)
{
    Peer &going = m_peers[peer];
    // what it was told last (why its login was refused) goes if its socket takes it at once
    if (const std::string *out = streams.toPeer(going.stream.name()); out != nullptr && !out->empty()) {
        [[maybe_unused]] const ssize_t sent = ::send(going.fd, out->data(), out->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    going.stream.end(streams);
    streams.peerLeft(going.stream.name());
    ::close(going.fd);
    m_peers.erase(m_peers.begin() + static_cast<std::ptrdiff_t>(peer));
}

} // namespace platform
