// What the bus gate's tests write and read on their sockets, playing the bus, the client or a peer of the door.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <gio/gio.h>
#include <sys/un.h>

namespace platform
{
class BusGate;
}

namespace GateWire
{

/// How long a read waits for the gate: only a guard against a gate that never answers, which fails the test instead
/// of hanging it.
constexpr int patienceMs = 30000;

/// Writes all of `bytes`, or what the other side takes before it closes.
void writeAll(int fd, std::string_view bytes);
/// `size` bytes, or fewer when the other side closed first.
std::string readBytes(int fd, std::size_t size);
/// One whole message, or what came of it before the other side closed.
std::string readMessage(int fd);
/// What comes until the other side closes.
std::string readToEnd(int fd);

/// The message `bytes` are; null when they are none. The caller unreferences it.
GDBusMessage *parsed(const std::string &bytes);
/// The client's answer to the call `call` of `caller`, sent as `serial`: a return, or the error `error` saying `text`.
std::string answerTo(std::uint32_t call,
    std::uint32_t serial,
    const std::string &caller = ":1.7",
    const char *error = nullptr,
    const std::string &text = {});

/// The address of the socket at `path`.
sockaddr_un socketAt(const std::string &path);
/// The address of the socket the gate's client connects to.
sockaddr_un socketAddress(const platform::BusGate &gate);
/// A connection to `where`; -1 when refused. Safe in a forked child.
int connectTo(const sockaddr_un &where);
/// Takes the client at `client` through its authentication as libdbus does, the test playing the bus at `bus`; with
/// `askForDescriptors` the client asks to pass file descriptors, which the gate refuses and the bus never hears of.
void authenticate(int client, int bus, bool askForDescriptors);

} // namespace GateWire
