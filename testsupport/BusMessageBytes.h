// The bytes a D-Bus message is carried as, for tests and benchmarks that play a side of the protocol themselves.
#pragma once

#include <string>

#include <gio/gio.h>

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

} // namespace testsupport
