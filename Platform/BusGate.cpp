// BusGate: a connection of this process onto the session bus that turns away messages too large to take in.
#include "Platform/BusGate.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <fmt/format.h>
#include <gio/gio.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Platform/BusGateAsker.h"
#include "Platform/BusGateDoor.h"
#include "Platform/BusGateStreams.h"
#include "Platform/InstanceAddress.h"
#include "Platform/InstanceDoor.h"
#include "Platform/PlatformError.h"

namespace platform
{

namespace
{

// what the relay reads at once, and what it lets wait for one side before it stops reading the other
constexpr std::size_t chunk = 64 * 1024;

void closeFd(int &fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

gantrix::Error systemError(std::string_view what)
{
    return platformError(fmt::format("{}: {}", what, std::strerror(errno)));
}

gantrix::Error gioError(std::string_view what, GError *error)
{
    const std::string why = fmt::format("{}: {}", what, error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    return platformError(why);
}

// A fresh folder only this user may enter, for the socket: in the runtime folder when no one else may rename what is
// in it, else the temporary one (whose sticky bit keeps others from renaming this user's folder). Never an abstract
// socket: any user could reach it.
std::string privateFolder()
{
    std::vector<std::string> bases;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/' && isPrivateFolder(runtime)) {
        bases.emplace_back(runtime);
    }
    bases.emplace_back(g_get_tmp_dir());
    for (const std::string &base : bases) {
        std::string folder = base + "/bus-gate-XXXXXX";
        if (::mkdtemp(folder.data()) != nullptr) {
            return folder;
        }
    }
    return {};
}

// What kept each folder the door may live in from being this user's alone: the runtime folder, then `fallback`.
std::string refusedFolders(const std::map<std::string, std::string> &environment, const std::string &fallback)
{
    std::string said;
    if (const auto runtime = environment.find("XDG_RUNTIME_DIR");
        runtime != environment.end() && !runtime->second.empty() && runtime->second != fallback) {
        said = runtime->second + " " + folderRefusal(runtime->second) + "; ";
    }
    return said + fallback + " " + folderRefusal(fallback);
}

// Reads what `side` has when it was asked to; false when the side is gone or its bytes break the protocol.
template<class Take>
bool readSide(const pollfd &side, std::size_t waiting, std::vector<char> &buffer, Take take)
{
    if ((side.revents & POLLIN) == 0) {
        return (side.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    }
    if (waiting >= chunk) {
        return true;
    }
    const ssize_t got = ::recv(side.fd, buffer.data(), chunk - waiting, 0);
    if (got < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    return got > 0 && take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
}

// Writes what waits for `side` as far as it takes it; false when it is gone.
bool writeSide(const pollfd &side, std::string &waiting)
{
    if ((side.revents & POLLOUT) == 0) {
        return true;
    }
    const ssize_t sent = ::send(side.fd, waiting.data(), waiting.size(), MSG_NOSIGNAL);
    if (sent < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    waiting.erase(0, static_cast<std::size_t>(sent));
    if (waiting.empty() && waiting.capacity() > chunk) {
        // a large call handed on whole leaves no block of its size behind while the client reads it
        std::string().swap(waiting);
    }
    return true;
}

} // namespace

// What the bus said, apart, of callers, waiting for the relay's thread; it lives as long as a question may be answered.
struct Told {
    std::mutex lock;
    std::vector<std::pair<std::string, CallerLookup>> said;
    // written once something waits, so the relay wakes
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    Told() = default;
    Told(const Told &) = delete;
    Told &operator=(const Told &) = delete;
    ~Told() { closeFd(wake); }

    void add(const std::string &caller, const CallerLookup &lookup)
    {
        {
            const std::lock_guard held(lock);
            said.emplace_back(caller, lookup);
        }
        poke();
    }

    // Wakes the relay.
    void poke() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    }

    std::vector<std::pair<std::string, CallerLookup>> take()
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(wake, &count, sizeof count);
        const std::lock_guard held(lock);
        return std::exchange(said, {});
    }
};

struct BusGate::Impl {
    GateLimits limits;
    BusGate::CallerQuestion ask;
    std::shared_ptr<Told> told = std::make_shared<Told>();
    // what the relay made of the streams so far; the relay's thread holds the lock but while it waits
    mutable std::mutex lock;
    std::unique_ptr<GateStreams> streams;
    std::string address;
    std::string folder;
    std::string path;
    int bus = -1;
    int listener = -1;
    int stop = -1;
    std::thread thread;
    // the door's socket as opened, until the relay takes it; its folder, name and file while it is there; whether
    // it is to take no more connections
    int doorListener = -1;
    int doorFolder = -1;
    std::string doorFile;
    struct stat doorFound {
    };
    bool doorShut = false;

    Impl() = default;
    Impl(const Impl &) = delete;
    Impl &operator=(const Impl &) = delete;
    ~Impl()
    {
        removeSocket();
        removeDoor();
        closeFd(doorListener);
        closeFd(listener);
        closeFd(bus);
        closeFd(stop);
    }

    // Takes the door's name from the folder while it is still this gate's own.
    void removeDoor()
    {
        if (doorFolder < 0) {
            return;
        }
        struct stat found {
        };
        if (::fstatat(doorFolder, doorFile.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0
            && found.st_ino == doorFound.st_ino && found.st_dev == doorFound.st_dev) {
            ::unlinkat(doorFolder, doorFile.c_str(), 0);
        }
        closeFd(doorFolder);
    }

    void removeSocket()
    {
        if (!folder.empty()) {
            ::unlink(path.c_str());
            ::rmdir(folder.c_str());
            folder.clear();
        }
    }

    void run()
    {
        const int client = acceptOwn();
        // nobody else can connect from now on
        removeSocket();
        closeFd(listener);
        if (client >= 0) {
            relay(client);
            ::close(client);
        }
        // the bus forgets this connection, and the names it owned, once its socket closes
        closeFd(bus);
    }

    // The first connection of this process; -1 when stopped first. Any other process's is refused.
    int acceptOwn() const
    {
        while (true) {
            pollfd fds[2] = {{listener, POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                return -1;
            }
            if (fds[1].revents != 0) {
                return -1;
            }
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
                    continue;
                }
                return -1;
            }
            ucred peer{};
            socklen_t size = sizeof peer;
            if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid == ::getpid()) {
                return client;
            }
            ::close(client);
        }
    }

    void relay(int client)
    {
        std::unique_lock held(lock);
        streams = std::make_unique<GateStreams>(limits, static_cast<bool>(ask));
        GateStreams &streaming = *streams;
        std::vector<char> buffer(chunk);
        std::unique_ptr<GateDoor> door;
        std::vector<pollfd> fds;
        while (true) {
            if (doorListener >= 0 && door != nullptr) {
                door->reopen(std::exchange(doorListener, -1));
            } else if (doorListener >= 0) {
                door = std::make_unique<GateDoor>(std::exchange(doorListener, -1));
            }
            if (doorShut && door != nullptr) {
                door->shut();
            }
            std::string &toBus = streaming.toBus();
            std::string &toClient = streaming.toClient();
            const auto events = [](const std::string &from, const std::string &to) {
                return static_cast<short>((from.size() < chunk ? POLLIN : 0) | (to.empty() ? 0 : POLLOUT));
            };
            fds.assign({{stop, POLLIN, 0},
                {client, events(toBus, toClient), 0},
                {bus, events(toClient, toBus), 0},
                {told->wake, POLLIN, 0}});
            const int wait = door != nullptr ? door->prepare(fds, streaming) : -1;
            held.unlock();
            const int polled = ::poll(fds.data(), fds.size(), wait);
            held.lock();
            if (polled < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[0].revents != 0) {
                return;
            }
            const bool clientGoing = readSide(fds[1], toBus.size(), buffer, [&streaming](std::string_view bytes) {
                return streaming.fromClient(bytes);
            });
            const bool busGoing = readSide(fds[2], toClient.size(), buffer, [&streaming](std::string_view bytes) {
                return streaming.fromBus(bytes);
            });
            if (door != nullptr) {
                door->serve(fds, 4, streaming, buffer);
            }
            if ((fds[3].revents & POLLIN) != 0) {
                for (const auto &[caller, said] : told->take()) {
                    streaming.told(caller, said);
                }
            }
            for (const std::string &caller : streaming.takeQuestions()) {
                ask(caller, [answers = told, caller](const CallerLookup &said) {
                    answers->add(caller, said);
                });
            }
            if (!writeSide(fds[1], toClient) || !writeSide(fds[2], toBus)) {
                return;
            }
            if (!clientGoing || !busGoing) {
                // what one side said before it went (a last reply) still reaches the other
                std::string last;
                last.swap(busGoing ? toBus : toClient);
                held.unlock();
                flush(busGoing ? bus : client, last);
                return;
            }
        }
    }

    // Writes what waits for `fd` as long as it takes it; a stop ends the wait.
    void flush(int fd, std::string &waiting) const
    {
        while (!waiting.empty()) {
            pollfd fds[2] = {{stop, POLLIN, 0}, {fd, POLLOUT, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                return;
            }
            if (fds[0].revents != 0 || (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0
                || !writeSide(fds[1], waiting)) {
                return;
            }
        }
    }
};

BusGate::BusGate(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

BusGate::~BusGate()
{
    if (m_impl->thread.joinable()) {
        const std::uint64_t one = 1;
        // the counter is far from full, so the write cannot fail
        [[maybe_unused]] const ssize_t written = ::write(m_impl->stop, &one, sizeof one);
        m_impl->thread.join();
    }
}

const std::string &BusGate::address() const
{
    return m_impl->address;
}

CallerLookup BusGate::caller(const std::string &name) const
{
    const std::lock_guard held(m_impl->lock);
    return m_impl->streams != nullptr ? m_impl->streams->caller(name) : CallerLookup{};
}

bool BusGate::openDoor(const std::map<std::string, std::string> &environment, std::string_view busName)
{
    const std::optional<std::string> busSocket = sessionBusSocket(environment);
    std::string folderName;
    const int folder = busSocket ? openOwnFolder(environment, folderName, true) : -1;
    if (folder < 0) {
        // another user's folder at the name, say: this user's processes go through the bus alone
        if (busSocket) {
            platformLog().error("the instance has no door beside the bus: {}", refusedFolders(environment, folderName));
        }
        return false;
    }
    const std::string file = doorName(busName, *busSocket);
    // this process owns the bus name: a door by that name is one an instance that has ended left behind
    (void)::unlinkat(folder, file.c_str(), 0);
    const FolderSocket where = socketIn(folder, folderName, file);
    const int door = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct stat found {
    };
    if (door < 0 || ::bind(door, reinterpret_cast<const sockaddr *>(&where.socket), where.length) != 0
        || ::listen(door, 64) != 0 || ::fstatat(folder, file.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
        platformLog().info("the instance has no door beside the bus: {}", std::strerror(errno));
        if (door >= 0) {
            ::close(door);
            (void)::unlinkat(folder, file.c_str(), 0);
        }
        ::close(folder);
        return false;
    }
    const std::lock_guard held(m_impl->lock);
    m_impl->removeDoor();
    closeFd(m_impl->doorListener);
    m_impl->doorListener = door;
    m_impl->doorFolder = folder;
    m_impl->doorFile = file;
    m_impl->doorFound = found;
    m_impl->doorShut = false;
    m_impl->told->poke();
    return true;
}

void BusGate::closeDoor()
{
    const std::lock_guard held(m_impl->lock);
    m_impl->removeDoor();
    closeFd(m_impl->doorListener);
    m_impl->doorShut = true;
    m_impl->told->poke();
}

gantrix::Expected<std::unique_ptr<BusGate>> BusGate::open(const GateLimits &limits)
{
    GError *error = nullptr;
    gchar *address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address == nullptr) {
        return gioError("no session bus", error);
    }
    CallerQuestion ask;
    if (limits.askCallers) {
        auto asker = CallerAsker::open(address);
        if (asker.hasValue()) {
            ask = [asking = std::shared_ptr<CallerAsker>(std::move(asker.value()))](const std::string &name,
                      CallerAsker::Answer answer) {
                asking->ask(name, std::move(answer));
            };
        } else {
            // the bus stream still carries the questions, only slower under a flood
            platformLog().info("callers are asked about on the relayed connection: {}", asker.describe());
        }
    }
    GIOStream *stream = g_dbus_address_get_stream_sync(address, nullptr, nullptr, &error);
    g_free(address);
    if (stream == nullptr) {
        return gioError("the session bus cannot be reached", error);
    }
    int bus = -1;
    if (G_IS_SOCKET_CONNECTION(stream)) {
        const int own = g_socket_get_fd(g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream)));
        bus = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
    }
    g_object_unref(stream);
    if (bus < 0) {
        return platformError("the session bus is not reached through a socket");
    }
    if (!peerIsThisUser(bus)) {
        ::close(bus);
        return platformError("the session bus is another user's");
    }
    return overSocket(bus, limits, std::move(ask));
}

gantrix::Expected<std::unique_ptr<BusGate>> BusGate::overSocket(int bus, const GateLimits &limits, CallerQuestion ask)
{
    auto impl = std::make_unique<Impl>();
    impl->limits = limits;
    impl->ask = std::move(ask);
    impl->bus = bus;
    const int flags = ::fcntl(bus, F_GETFL);
    if (flags < 0 || ::fcntl(bus, F_SETFL, flags | O_NONBLOCK) < 0) {
        return systemError("the bus connection cannot be read without waiting");
    }
    impl->folder = privateFolder();
    if (impl->folder.empty()) {
        return systemError("no private folder for the bus gate");
    }
    impl->path = impl->folder + "/socket";
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    if (impl->path.size() >= sizeof where.sun_path) {
        return platformError("the bus gate's socket path is too long: " + impl->path);
    }
    std::memcpy(where.sun_path, impl->path.c_str(), impl->path.size() + 1);
    impl->listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (impl->listener < 0 || ::bind(impl->listener, reinterpret_cast<const sockaddr *>(&where), sizeof where) != 0
        || ::listen(impl->listener, 4) != 0) {
        return systemError("the bus gate cannot listen");
    }
    impl->stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl->stop < 0) {
        return systemError("the bus gate cannot be stopped");
    }
    gchar *escaped = g_dbus_address_escape_value(impl->path.c_str());
    impl->address = std::string("unix:path=") + escaped;
    g_free(escaped);
    Impl *relay = impl.get();
    impl->thread = std::thread([relay] {
        relay->run();
    });
    return std::unique_ptr<BusGate>(new BusGate(std::move(impl)));
}

} // namespace platform
