// What the benchmarks that speak to the session bus through GIO share: a connection of their own, the owner check,
// and ending the instance that owns the test bus name.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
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

/// The process owning `name`, as the bus knows it from the owner's socket; none when nobody owns it or the bus did
/// not answer.
inline std::optional<pid_t> ownerPid(GDBusConnection *bus, const char *name)
{
    GVariant *reply = g_dbus_connection_call_sync(bus,
        "org.freedesktop.DBus",
        "/org/freedesktop/DBus",
        "org.freedesktop.DBus",
        "GetConnectionUnixProcessID",
        g_variant_new("(s)", name),
        G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE,
        -1,
        nullptr,
        nullptr);
    if (reply == nullptr) {
        return std::nullopt;
    }
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return pid > 0 ? std::optional<pid_t>(static_cast<pid_t>(pid)) : std::nullopt;
}

/// The process owning `name`, waiting up to `patience` for one to take it; none when none came.
inline std::optional<pid_t> awaitOwner(GDBusConnection *bus, const char *name, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (const auto pid = ownerPid(bus, name)) {
            return pid;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
        ::usleep(1000);
    }
}

/// True once `pid` has ended: gone, or a zombie that its parent (not this process) has yet to reap.
inline bool processEnded(pid_t pid)
{
    if (::kill(pid, 0) != 0) {
        return errno == ESRCH;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

/// Ends the instance that owns `name` and waits until its process has ended and the bus has let the name go, so
/// the next click starts cold. The instance is found through the bus: the forwarder starts it detached, so ending
/// the forwarder ends no instance. `launcher`, the program the bench started (the forwarder, a wrapper around it
/// such as strace, or the instance itself), is ended too when it still runs, and reaped; it is set to 0.
inline void endInstance(GDBusConnection *bus, const char *name, pid_t &launcher)
{
    const std::optional<pid_t> owner = ownerPid(bus, name);
    if (owner) {
        ::kill(*owner, SIGTERM);
    }
    // a forwarder still waiting for the instance's answer passes the quit on to it
    if (launcher > 0 && (!owner || *owner != launcher)) {
        ::kill(launcher, SIGTERM);
    }
    const auto began = std::chrono::steady_clock::now();
    bool killed = false;
    bool reaped = launcher <= 0;
    for (;;) {
        if (!reaped) {
            int status = 0;
            const pid_t waited = ::waitpid(launcher, &status, WNOHANG);
            reaped = waited == launcher || (waited < 0 && errno != EINTR);
        }
        if (reaped && !nameHasOwner(bus, name) && (!owner || processEnded(*owner))) {
            break;
        }
        const auto waited = std::chrono::steady_clock::now() - began;
        if (!killed && waited > std::chrono::seconds(10)) {
            std::fprintf(stderr, "%s: the instance did not end on SIGTERM; killed\n", program_invocation_short_name);
            for (const pid_t pid : {owner.value_or(0), reaped ? 0 : launcher}) {
                if (pid > 0) {
                    ::kill(pid, SIGKILL);
                }
            }
            killed = true;
        }
        if (waited > std::chrono::seconds(30)) {
            fail("the instance's bus name stayed");
        }
        ::usleep(1000);
    }
    launcher = 0;
}

} // namespace bench
