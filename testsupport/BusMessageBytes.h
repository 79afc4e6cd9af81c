// The bytes a D-Bus message is carried as, for tests and benchmarks that play a side of the protocol themselves.
#pragma once

#include <string>

#include <gio/gio.h>
#include <unistd.h>

namespace testsupport
{

/// The bytes of `message` as the bus carries it; takes the message (unreferenced here).
inline std::string bytesOf(GDBusMessage *message)
{
    gsize length = 0;
    guchar *blob = g_dbus_message_to_blob(message, &length, G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
    std::string bytes(reinterpret_cast<const char *>(blob), length);
    g_free(blob);
    g_object_unref(message);
    return bytes;
}

/// What a client that plays the protocol itself writes to log in as the user `uid`: the authentication, then BEGIN.
inline std::string loginLines(uid_t uid = ::getuid())
{
    std::string hex;
    for (const char digit : std::to_string(uid)) {
        static constexpr char digits[] = "0123456789abcdef";
        hex += digits[static_cast<unsigned char>(digit) >> 4];
        hex += digits[static_cast<unsigned char>(digit) & 15];
    }
    return std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\nBEGIN\r\n";
}

/// What a client that plays the protocol itself writes first on a connection to the bus: the authentication as
/// this user, then Hello (serial 1).
inline std::string loginBytes()
{
    GDBusMessage *hello = g_dbus_message_new_method_call("org.freedesktop.DBus",
        "/org/freedesktop/DBus",
        "org.freedesktop.DBus",
        "Hello");
    g_dbus_message_set_serial(hello, 1);
    return loginLines() + bytesOf(hello);
}

} // namespace testsupport
