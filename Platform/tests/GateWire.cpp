// What the bus gate's tests write and read on their sockets.
#include "Platform/tests/GateWire.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/BusGate.h"
#include "testsupport/BusMessageBytes.h"

namespace GateWire
{

// send may take only part of the bytes, so this loops on the rest. MSG_NOSIGNAL makes a closed
// peer return an error instead of raising SIGPIPE in the test process, and on any error or close
// the function stops without a report.
void writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// Each recv waits behind a poll bounded by patienceMs, so a silent gate ends the read short
// instead of hanging it. Each recv also asks for no more than is still missing, which leaves any
// following message in the socket.
std::string readBytes(int fd, std::size_t size)
{
    std::string got;
    char chunk[65536];
    while (got.size() < size) {
        pollfd one{fd, POLLIN, 0};
        if (::poll(&one, 1, patienceMs) <= 0) {
            break;
        }
        const ssize_t read = ::recv(fd, chunk, std::min(sizeof chunk, size - got.size()), 0);
        if (read <= 0) {
            break;
        }
        got.append(chunk, static_cast<std::size_t>(read));
    }
    return got;
}

std::string readMessage(int fd)
{
    // A D-Bus message starts with a 16-byte fixed header, and g_dbus_message_bytes_needed reads
    // the total length from those 16 bytes.
    std::string message = readBytes(fd, 16);
    const gssize size =
        message.size() < 16 ? -1 : g_dbus_message_bytes_needed(reinterpret_cast<guchar *>(message.data()), 16, nullptr);
    // When the header says 120 bytes, 104 more are read. A short header or -1 returns only what
    // came.
    return size > 16 ? message + readBytes(fd, static_cast<std::size_t>(size) - 16) : message;
}

std::string readToEnd(int fd)
{
    std::string all;
    // readBytes returns empty only on close or after a full patience wait, so a peer that stays
    // open makes this end only after patienceMs.
    for (std::string more = readBytes(fd, 4096); !more.empty(); more = readBytes(fd, 4096)) {
        all += more;
    }
    return all;
}

GDBusMessage *parsed(const std::string &bytes)
{
    // GLib takes a non-const byte pointer here, hence the cast on the string's data.
    return g_dbus_message_new_from_blob(reinterpret_cast<guchar *>(const_cast<char *>(bytes.data())),
        bytes.size(),
        G_DBUS_CAPABILITY_FLAGS_NONE,
        nullptr);
}

std::string answerTo(std::uint32_t call,
    std::uint32_t serial,
    const std::string &caller,
    const char *error,
    const std::string &text)
{
    GDBusMessage *built = g_dbus_message_new();
    // An error carries its name and a (s) body with `text`, while a plain return is sent with an
    // empty body.
    g_dbus_message_set_message_type(built,
        error != nullptr ? G_DBUS_MESSAGE_TYPE_ERROR : G_DBUS_MESSAGE_TYPE_METHOD_RETURN);
    g_dbus_message_set_reply_serial(built, call);
    g_dbus_message_set_destination(built, caller.c_str());
    g_dbus_message_set_serial(built, serial);
    if (error != nullptr) {
        g_dbus_message_set_error_name(built, error);
        g_dbus_message_set_body(built, g_variant_new("(s)", text.c_str()));
    }
    return testsupport::bytesOf(built);
}

sockaddr_un socketAt(const std::string &path)
{
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // Copying at most size-1 bytes keeps the final zero of the value-initialised address, and
    // longer paths are cut.
    std::strncpy(where.sun_path, path.c_str(), sizeof where.sun_path - 1);
    return where;
}

sockaddr_un socketAddress(const platform::BusGate &gate)
{
    const std::string_view prefix = "unix:path=";
    // The gate's address is taken to begin with "unix:path=". The rest is unescaped because D-Bus
    // addresses escape special characters in paths.
    gchar *path = g_uri_unescape_string(gate.address().substr(prefix.size()).c_str(), nullptr);
    const sockaddr_un where = socketAt(path);
    g_free(path);
    return where;
}

int connectTo(const sockaddr_un &where)
{
    // When socket itself fails, fd is already -1 and is returned as it is.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&where), sizeof where) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void authenticate(int client, int bus, bool askForDescriptors)
{
    // The explicit length of 19 is needed because the leading nul byte would end the string
    // constructor reading a plain literal.
    const std::string auth("\0AUTH EXTERNAL 30\r\n", 19);
    writeAll(client, auth);
    EXPECT_EQ(readBytes(bus, auth.size()), auth);
    const std::string ok = "OK 0123456789abcdef0123456789abcdef\r\n";
    writeAll(bus, ok);
    EXPECT_EQ(readBytes(client, ok.size()), ok);
    if (askForDescriptors) {
        writeAll(client, "NEGOTIATE_UNIX_FD\r\n");
        // The gate answers the descriptor request itself, so the client reads ERROR without the
        // bus taking part.
        EXPECT_EQ(readBytes(client, 7), "ERROR\r\n");
    }
    writeAll(client, "BEGIN\r\n");
    // the request for descriptors never reached the bus
    EXPECT_EQ(readBytes(bus, 7), "BEGIN\r\n");
}

} // namespace GateWire
