// What the benchmarks that speak to the session bus through GIO share: a connection of their own and the owner check.
#pragma once

#include <chrono>
#include <fstream>
#include <string>

#include <gio/gio.h>
#include <signal.h>
#include <unistd.h>

#include "bench/BenchDesktop.h"

namespace bench
{

/// A connection of its own to the bus at `address`; the bench stops when there is none.
inline GDBusConnection *busConnection(const std::string &address)
{
    GError *error = nullptr;
    GDBusConnection *bus = g_dbus_connection_new_for_address_sync(address.c_str(),
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr,
        nullptr,
        &error);
    if (bus == nullptr) {
        fail(std::string("no bus connection: ") + (error != nullptr ? error->message : "?"));
    }
    return bus;
}

/// True when some connection owns `name`; false also when the bus did not answer.
inline bool nameHasOwner(GDBusConnection *bus, const char *name)
{
    GVariant *reply = g_dbus_connection_call_sync(bus,
        "org.freedesktop.DBus",
        "/org/freedesktop/DBus",
        "org.freedesktop.DBus",
        "NameHasOwner",
        g_variant_new("(s)", name),
        G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE,
        -1,
        nullptr,
        nullptr);
    if (reply == nullptr) {
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

/// Ends the instance `pid` (and a wrapper's own children first, such as the instance behind strace) and waits until
/// the bus has let `name` go, so that the next click starts cold; sets `pid` to 0.
inline void stopInstance(pid_t &pid, GDBusConnection *bus, const char *name)
{
    if (pid <= 0) {
        return;
    }
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child = 0; children >> child;) {
        ::kill(child, SIGTERM);
    }
    ::kill(pid, SIGTERM);
    finish(pid);
    pid = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (nameHasOwner(bus, name)) {
        if (std::chrono::steady_clock::now() > deadline) {
            fail("the instance's bus name stayed");
        }
        ::usleep(1000);
    }
}

} // namespace bench
