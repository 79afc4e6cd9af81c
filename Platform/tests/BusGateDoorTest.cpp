// Tests of the bus gate's door: processes of this user call the client straight, as callers of the bus are served.
#include "Platform/BusGateDoor.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/BusGate.h"
#include "Platform/InstanceDoor.h"
#include "Platform/tests/GateWire.h"
#include "testsupport/BusMessageBytes.h"

using namespace platform;
using namespace GateWire;
using testsupport::bytesOf;
using testsupport::loginLines;
namespace fs = std::filesystem;

namespace
{

constexpr std::uint64_t limit = 256 * 1024;
constexpr std::uint32_t perCaller = 4;
constexpr const char *busName = "org.example.Gated";

// A call of Take (the one call that may be as large as the limit), `size` bytes in all; from the bus when `sender`
// is given, else as a peer writes it.
std::string takeCall(std::uint32_t serial, std::size_t size, const char *sender = nullptr, bool noReply = false)
{
    const auto build = [&](std::size_t text) {
        GDBusMessage *built = g_dbus_message_new_method_call(busName, "/a", "org.example.A", "Take");
        if (noReply) {
            g_dbus_message_set_flags(built, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
        }
        g_dbus_message_set_byte_order(built, G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN);
        g_dbus_message_set_serial(built, serial);
        if (sender != nullptr) {
            g_dbus_message_set_sender(built, sender);
        }
        g_dbus_message_set_body(built, g_variant_new("(s)", std::string(text, 'a').c_str()));
        return bytesOf(built);
    };
    return build(size - build(0).size());
}

// Who sent the message `bytes`, with its serial and whether it wants an answer; empty when it is no message.
struct Sent {
    std::string sender;
    std::uint32_t serial = 0;
    bool answerWanted = false;
    GDBusMessageType type = G_DBUS_MESSAGE_TYPE_INVALID;
    std::string errorName;
};

Sent sentOf(const std::string &bytes)
{
    GDBusMessage *message = parsed(bytes);
    Sent sent;
    if (message != nullptr) {
        const char *sender = g_dbus_message_get_sender(message);
        sent.sender = sender != nullptr ? sender : "";
        sent.serial = g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL
            ? g_dbus_message_get_serial(message)
            : g_dbus_message_get_reply_serial(message);
        sent.answerWanted = (g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED) == 0;
        sent.type = g_dbus_message_get_message_type(message);
        const char *error = g_dbus_message_get_error_name(message);
        sent.errorName = error != nullptr ? error : "";
        g_object_unref(message);
    }
    return sent;
}

// The gate over a bus the test plays, its client connected through it, and its door in a folder of this user's own.
struct Rig {
    Rig()
    {
        int pair[2] = {-1, -1};
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        bus = pair[0];
        // Take may be as large as the limit; room for a few of them, and a few calls a caller
        auto opened = BusGate::overSocket(pair[1],
            GateLimits{limit,
                limit / 4,
                "org.example.A",
                "Take",
                limit + 64 * 1024,
                limit,
                4096,
                64 * 1024,
                perCaller,
                {},
                {},
                0});
        EXPECT_TRUE(opened.hasValue()) << opened.describe();
        if (!opened.hasValue()) {
            return;
        }
        gate = std::move(opened.value());
        std::string pattern = (fs::temp_directory_path() / "gate-door-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        environment = {{"XDG_RUNTIME_DIR", folder.string()},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder / "bus").string()}};
        door = folder / doorName(busName, (folder / "bus").string());
        // the client connects and logs in as libdbus does
        client = connectTo(socketAddress(*gate));
        EXPECT_GE(client, 0);
        authenticate(client, bus, false);
        EXPECT_TRUE(gate->openDoor(environment, busName));
    }
    ~Rig()
    {
        gate.reset();
        ::close(client);
        ::close(bus);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    // A connection to the door (by its name in the working folder when `here`); -1 when refused.
    int knock(bool here = false) const { return connectTo(socketAt(here ? door.filename() : door)); }

    // What the gate knows of `name` once `done` holds of it, or the deadline passed.
    CallerLookup callerOnce(const std::string &name, bool (*done)(const CallerLookup &)) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
        CallerLookup known = gate->caller(name);
        while (!done(known) && std::chrono::steady_clock::now() < deadline) {
            ::poll(nullptr, 0, 1);
            known = gate->caller(name);
        }
        return known;
    }

    int bus = -1;
    int client = -1;
    std::unique_ptr<BusGate> gate;
    fs::path folder;
    fs::path door;
    std::map<std::string, std::string> environment;
};

const std::string okPrefix = "OK ";

// The gate's answer to a login, which ends with its line's end.
std::string loginAnswer(int fd)
{
    std::string line;
    while (!line.ends_with("\r\n")) {
        const std::string more = readBytes(fd, 1);
        if (more.empty()) {
            break;
        }
        line += more;
    }
    return line;
}

} // namespace

// A caller that wants no answer is never held back by the bus, so a flood of such calls fills the bus's queue to
// the client: a click at the door is handed on as soon as the client has room, ahead of all the flood still queued.
TEST(GateDoor, TakesAClickWhileTheBusStreamIsFullOfCallsWantingNoAnswer)
{
    Rig rig;
    ASSERT_NE(rig.gate, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<bool> full{false};
    // the flood, written as long as the bus side takes it; the client reads nothing yet, so the gate stops reading
    // the bus and its stream fills up
    std::thread flood([&] {
        for (std::uint32_t serial = 1; !stop; ++serial) {
            const std::string call = takeCall(serial, 60000, ":1.7", true);
            std::string_view rest = call;
            while (!rest.empty() && !stop) {
                pollfd room{rig.bus, POLLOUT, 0};
                if (::poll(&room, 1, 50) <= 0) {
                    full = true;
                    continue;
                }
                const ssize_t sent = ::send(rig.bus, rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                rest.remove_prefix(sent > 0 ? static_cast<std::size_t>(sent) : 0);
            }
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
    while (!full && std::chrono::steady_clock::now() < deadline) {
        ::poll(nullptr, 0, 5);
    }
    ASSERT_TRUE(full);
    const int peer = rig.knock();
    ASSERT_GE(peer, 0);
    writeAll(peer, loginLines() + takeCall(1, 300));
    EXPECT_TRUE(loginAnswer(peer).starts_with(okPrefix));
    // the click comes right after the few flood calls already handed on, ahead of all the flood queued behind them
    int before = 0;
    Sent click = sentOf(readMessage(rig.client));
    for (; click.sender == ":1.7" && before < 8; ++before) {
        writeAll(rig.client, answerTo(click.serial, 100 + static_cast<std::uint32_t>(before), ":1.7"));
        click = sentOf(readMessage(rig.client));
    }
    EXPECT_LE(before, static_cast<int>(perCaller));
    EXPECT_EQ(click.sender, ":door.1");
    EXPECT_EQ(click.serial, 1U);
    EXPECT_TRUE(click.answerWanted);
    // its answer goes to the door's connection, never to the bus
    writeAll(rig.client, answerTo(1, 2, ":door.1"));
    const Sent answer = sentOf(readMessage(peer));
    EXPECT_EQ(answer.type, G_DBUS_MESSAGE_TYPE_METHOD_RETURN);
    EXPECT_EQ(answer.serial, 1U);
    stop = true;
    flood.join();
    ::close(peer);
}

// Each connection at the door is a caller as one on the bus is: it has its share of waiting calls and hears Busy past
// it, it is known by its process as the kernel gives it, and once gone it counts as a caller that left, whose calls
// the client still answers. A connection that breaks the protocol, logs in as someone else, or runs as another user
// is let in with nothing, and frees what it held.
TEST(GateDoor, ServesEachConnectionAsACallerOfTheBus)
{
    enum class Peer {
        pastItsShare,
        leaves,
        breaksTheProtocol,
        namesAnotherUser,
        anotherUser
    };
    const struct {
        const char *label;
        Peer peer;
    } cases[] = {
        {"a connection sends more calls than it may have waiting", Peer::pastItsShare},
        {"a connection leaves while its call waits", Peer::leaves},
        {"a connection sends a message that is no sound call", Peer::breaksTheProtocol},
        {"a connection logs in as another user", Peer::namesAnotherUser},
        {"a process of another user connects", Peer::anotherUser},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        Rig rig;
        ASSERT_NE(rig.gate, nullptr);
        const int peer = rig.knock();
        ASSERT_GE(peer, 0);
        switch (c.peer) {
        case Peer::pastItsShare: {
            std::string calls = loginLines();
            for (std::uint32_t serial = 1; serial <= perCaller + 1; ++serial) {
                calls += takeCall(serial, 300);
            }
            writeAll(peer, calls);
            EXPECT_TRUE(loginAnswer(peer).starts_with(okPrefix));
            const Sent busy = sentOf(readMessage(peer));
            EXPECT_EQ(busy.errorName, "com.gantrix.Brantle.Error.Busy");
            EXPECT_EQ(busy.serial, perCaller + 1);
            for (std::uint32_t serial = 1; serial <= perCaller; ++serial) {
                EXPECT_EQ(sentOf(readMessage(rig.client)).serial, serial);
                writeAll(rig.client, answerTo(serial, 10 + serial, ":door.1"));
                EXPECT_EQ(sentOf(readMessage(peer)).serial, serial);
            }
            break;
        }
        case Peer::leaves: {
            writeAll(peer, loginLines() + takeCall(1, 300));
            EXPECT_TRUE(loginAnswer(peer).starts_with(okPrefix));
            EXPECT_EQ(sentOf(readMessage(rig.client)).sender, ":door.1");
            EXPECT_EQ(rig.gate->caller(":door.1"), (CallerLookup{false, ::getpid()}));
            ::shutdown(peer, SHUT_RDWR);
            EXPECT_EQ(rig.callerOnce(":door.1",
                          [](const CallerLookup &known) {
                              return known.left;
                          }),
                (CallerLookup{true, ::getpid()}));
            break;
        }
        case Peer::breaksTheProtocol: {
            // its one string does not end where its length says
            std::string broken = takeCall(1, 300);
            broken.back() = 'a';
            writeAll(peer, loginLines() + broken);
            // let in, then closed without an answer
            const std::string all = readToEnd(peer);
            EXPECT_TRUE(all.starts_with(okPrefix) && all.find("\r\n") == all.size() - 2) << all;
            break;
        }
        case Peer::namesAnotherUser:
            writeAll(peer, loginLines(::getuid() + 1) + takeCall(1, 300));
            EXPECT_EQ(readToEnd(peer), "REJECTED EXTERNAL\r\n");
            break;
        case Peer::anotherUser: {
            const passwd *nobody = ::getpwnam("nobody");
            if (::geteuid() != 0 || nobody == nullptr) {
                std::cout << "[  NOTE    ] only root can connect as another user: the case is left out\n";
                break;
            }
            // the folder keeps others out; opened to them, the door still takes none of theirs
            fs::permissions(rig.folder, fs::perms::owner_all | fs::perms::others_exec);
            fs::permissions(rig.door, fs::perms::all);
            int pair[2] = {-1, -1};
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
            const pid_t child = ::fork();
            if (child == 0) {
                // the folders above need not be open to that user
                if (::chdir(rig.folder.c_str()) != 0 || ::setgid(nobody->pw_gid) != 0
                    || ::setuid(nobody->pw_uid) != 0) {
                    ::_exit(2);
                }
                const int theirs = rig.knock(true);
                if (theirs < 0) {
                    ::_exit(3);
                }
                writeAll(theirs, loginLines(nobody->pw_uid) + takeCall(1, 300));
                const std::string said = readBytes(theirs, 64);
                writeAll(pair[1], said.empty() ? "closed" : said);
                ::_exit(0);
            }
            ::close(pair[1]);
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(readBytes(pair[0], 64), "closed");
            ::close(pair[0]);
            break;
        }
        }
        ::close(peer);
        // whatever came before, a click of another connection is let in and handed on
        const int click = rig.knock();
        writeAll(click, loginLines() + takeCall(7, 300));
        EXPECT_TRUE(loginAnswer(click).starts_with(okPrefix));
        std::string got = readMessage(rig.client);
        for (int skipped = 0; sentOf(got).serial != 7 && !got.empty() && skipped < 8; ++skipped) {
            writeAll(rig.client,
                answerTo(sentOf(got).serial, 100 + static_cast<std::uint32_t>(skipped), sentOf(got).sender));
            got = readMessage(rig.client);
        }
        EXPECT_EQ(sentOf(got).serial, 7U);
        EXPECT_EQ(rig.gate->caller(sentOf(got).sender), (CallerLookup{false, ::getpid()}));
        ::close(click);
    }
}

// The door is in the folder of this user's own, named for the bus name and the session bus, so instances of two
// sessions never meet; one left by an instance that ended is replaced, and a closed door takes no one.
TEST(GateDoor, IsOneSessionsOwnAndGoesWhenClosed)
{
    Rig rig;
    ASSERT_NE(rig.gate, nullptr);
    EXPECT_TRUE(fs::is_socket(rig.door));
    EXPECT_NE(doorName(busName, "/run/user/1000/bus"), doorName(busName, "/tmp/dbus-other"));
    EXPECT_NE(doorName(busName, "/run/user/1000/bus"), doorName("org.example.Other", "/run/user/1000/bus"));
    // a second gate of the same name (the next instance, once this one has gone) takes the name over
    int pair[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    auto next =
        BusGate::overSocket(pair[1], GateLimits{limit, limit, {}, {}, limit, limit, 0, 0, perCaller, {}, {}, 0});
    ASSERT_TRUE(next.hasValue());
    EXPECT_TRUE(next.value()->openDoor(rig.environment, busName));
    // the first one's close leaves the next one's door where it is
    rig.gate->closeDoor();
    EXPECT_TRUE(fs::is_socket(rig.door));
    next.value()->closeDoor();
    EXPECT_FALSE(fs::exists(rig.door));
    EXPECT_LT(rig.knock(), 0);
    next.value().reset();
    ::close(pair[0]);
}
