// A later process handing its links and activation tokens to the running instance over the bus.
#include "Platform/InstanceClient.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include <gio/gio.h>

#include "BrantleCore/BusFailure.h"
#include "BrantleCore/WordsActions.h"
#include "BrantleCore/WordsCommands.h"

namespace platform::InstanceClient
{

namespace
{

struct ErrorFree {
    void operator()(GError *error) const { g_error_free(error); }
};
// Closing the connection takes the caller off the bus: an instance that reads the call only after the caller gave
// up (stopped, or slow) sees its caller gone and carries nothing out.
struct ConnectionClose {
    void operator()(GDBusConnection *bus) const
    {
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
};
struct VariantUnref {
    void operator()(GVariant *value) const { g_variant_unref(value); }
};
struct TextFree {
    void operator()(gchar *text) const { g_free(text); }
};

using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using Connection = std::unique_ptr<GDBusConnection, ConnectionClose>;

// A new connection to the session bus; null when there is none.
Connection connectToSession()
{
    std::unique_ptr<gchar, TextFree> where(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!where) {
        return nullptr;
    }
    return Connection(g_dbus_connection_new_for_address_sync(where.get(),
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr,
        nullptr,
        nullptr));
}

bool meansNotRunning(const GError *error)
{
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

void addText(GVariantBuilder &dictionary, const char *key, const std::string &value)
{
    if (!value.empty()) {
        std::unique_ptr<gchar, TextFree> valid(g_utf8_make_valid(value.data(), static_cast<gssize>(value.size())));
        g_variant_builder_add(&dictionary, "{sv}", key, g_variant_new_string(valid.get()));
    }
}

GVariant *arguments(const std::vector<std::string> &uris, const Activation &activation, std::uint64_t deadline)
{
    GVariantBuilder platformData;
    g_variant_builder_init(&platformData, G_VARIANT_TYPE_VARDICT);
    addText(platformData, "activation-token", activation.token);
    addText(platformData, "desktop-startup-id", activation.startupId);
    g_variant_builder_add(&platformData, "{sv}", deadlineKey, g_variant_new_uint64(deadline));
    if (uris.empty()) {
        return g_variant_new("(a{sv})", &platformData);
    }
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE_STRING_ARRAY);
    for (const std::string &uri : uris) {
        std::unique_ptr<gchar, TextFree> valid(g_utf8_make_valid(uri.data(), static_cast<gssize>(uri.size())));
        g_variant_builder_add(&list, "s", valid.get());
    }
    return g_variant_new("(asa{sv})", &list, &platformData);
}

// The name's owner now, as its unique name; empty when nobody owns it, none when the bus cannot say.
std::optional<std::string> nameOwner(GDBusConnection *bus, const std::string &name)
{
    GError *raw = nullptr;
    std::unique_ptr<GVariant, VariantUnref> reply(g_dbus_connection_call_sync(bus,
        "org.freedesktop.DBus",
        "/org/freedesktop/DBus",
        "org.freedesktop.DBus",
        "GetNameOwner",
        g_variant_new("(s)", name.c_str()),
        G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE,
        -1,
        nullptr,
        &raw));
    ErrorPtr error(raw);
    if (reply) {
        const gchar *owner = nullptr;
        g_variant_get(reply.get(), "(&s)", &owner);
        return std::string(owner);
    }
    if (error && g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
        return std::string();
    }
    return std::nullopt;
}

bool isBusy(const GError *error)
{
    std::unique_ptr<gchar, TextFree> name(g_dbus_error_get_remote_error(error));
    return name && std::string_view(name.get()) == busyError;
}

// True when the connection's bus daemon runs as this user. One not over a local socket cannot be asked, and counts:
// its address is the user's own choice.
bool ownDaemon(GDBusConnection *bus)
{
    GIOStream *stream = g_dbus_connection_get_stream(bus);
    if (!G_IS_SOCKET_CONNECTION(stream)) {
        return true;
    }
    GSocket *socket = g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream));
    return g_socket_get_family(socket) != G_SOCKET_FAMILY_UNIX || peerIsThisUser(g_socket_get_fd(socket));
}

// The D-Bus name of the error a call failed with: the answer's, else the one GIO gives its own error.
std::string errorNameOf(const GError *error)
{
    if (g_dbus_error_is_remote_error(error)) {
        const std::unique_ptr<gchar, TextFree> remote(g_dbus_error_get_remote_error(error));
        return remote.get();
    }
    // GIO's own time-out has no D-Bus name of its own
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
        return "org.freedesktop.DBus.Error.Timeout";
    }
    const std::unique_ptr<gchar, TextFree> encoded(g_dbus_error_encode_gerror(error));
    return encoded.get();
}

// Why a call failed: the instance's own words for its own errors, else a reason of the text tables, never the
// words of the bus or GIO; `sender` answered with the error (empty: GIO here, as for a time-out). The caller says it
// after a sentence that names the instance.
std::string failureOf(GError *error, const std::string &sender)
{
    if (error == nullptr) {
        return brantle::Words::cliNoAnswerReason();
    }
    // the instance answers from its unique name, the bus from its own
    const auto from =
        sender.starts_with(':') ? brantle::BusFailure::From::instance : brantle::BusFailure::From::elsewhere;
    if (auto said = brantle::BusFailure::reason(errorNameOf(error), from)) {
        return std::move(*said);
    }
    g_dbus_error_strip_remote_error(error);
    return error->message;
}

// How one call to the instance failed: its error and who answered with it.
struct Failure {
    ErrorPtr error;
    std::string sender;
};

// Calls Activate, or Open with the links, on `destination`, saying that its caller stops waiting at `deadline`
// (`deadlineKey`); none when it was answered without an error.
std::optional<Failure> callInstance(GDBusConnection *bus,
    const char *destination,
    const std::string &path,
    const std::vector<std::string> &uris,
    const Activation &activation,
    std::chrono::steady_clock::time_point deadline)
{
    GDBusMessage *call = g_dbus_message_new_method_call(destination,
        path.c_str(),
        "org.freedesktop.Application",
        uris.empty() ? "Activate" : "Open");
    g_dbus_message_set_body(call, arguments(uris, activation, monotonicMicroseconds(deadline)));
    g_dbus_message_set_flags(call, G_DBUS_MESSAGE_FLAGS_NO_AUTO_START);
    GError *raw = nullptr;
    // the whole answer, not only its error: who sent an error tells the instance's words from the bus's
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    GDBusMessage *answer = g_dbus_connection_send_message_with_reply_sync(bus,
        call,
        G_DBUS_SEND_MESSAGE_FLAGS_NONE,
        static_cast<gint>(std::max<std::chrono::milliseconds::rep>(left, 1)),
        nullptr,
        nullptr,
        &raw);
    g_object_unref(call);
    Failure failure;
    if (answer != nullptr) {
        if (g_dbus_message_get_message_type(answer) != G_DBUS_MESSAGE_TYPE_ERROR) {
            g_object_unref(answer);
            return std::nullopt;
        }
        const gchar *sender = g_dbus_message_get_sender(answer);
        failure.sender = sender != nullptr ? sender : "";
        g_dbus_message_to_gerror(answer, &raw);
        g_object_unref(answer);
    }
    failure.error.reset(raw);
    return failure;
}

// An instance that is leaving answers so: its object is gone, or it went without an answer. It took nothing.
bool meansLeaving(const GError *error)
{
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY);
}

} // namespace

Outcome forward(const InstanceAddress &address,
    const std::vector<std::string> &uris,
    std::chrono::milliseconds timeout,
    const Activation &activation)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    // a connection of this call's own, never the process's shared one: it ends when the caller stops waiting
    Connection bus = connectToSession();
    if (!bus) {
        // GIO's words for it would be the library's
        return Outcome{Outcome::Result::notRunning, brantle::Words::handOffNoSessionBus()};
    }
    if (!ownDaemon(bus.get())) {
        return Outcome{Outcome::Result::notRunning, brantle::Words::busAnotherUsers()};
    }
    BusyRetry busy(deadline);
    // the instance's words when it said it was busy: a call sent again that is not answered before the caller stops
    // waiting ends with them, not as one the instance never answered
    std::optional<std::string> busyWords;
    ErrorPtr error;
    for (;;) {
        // the call goes to the owner's own connection, so that a leaving owner is told from the next one
        const std::optional<std::string> asked = nameOwner(bus.get(), address.busName);
        if (asked && asked->empty()) {
            return Outcome{Outcome::Result::notRunning, {}};
        }
        std::optional<Failure> failed = callInstance(bus.get(),
            asked ? asked->c_str() : address.busName.c_str(),
            address.objectPath,
            uris,
            activation,
            deadline);
        if (!failed) {
            return Outcome{Outcome::Result::handed, {}};
        }
        error = std::move(failed->error);
        if (error && meansNotRunning(error.get())) {
            // the owner asked left before the call reached it: whoever owns the name now is asked
            if (asked && Clock::now() < deadline) {
                continue;
            }
            return Outcome{Outcome::Result::notRunning, {}};
        }
        const bool busyNow = error && isBusy(error.get());
        if (busyNow) {
            busyWords = failureOf(error.get(), failed->sender);
            if (busy.again()) {
                continue;
            }
        }
        const bool timedOut = g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
        const std::string why =
            (busyNow || timedOut) && busyWords ? *busyWords : failureOf(error.get(), failed->sender);
        if (timedOut) {
            // giving up: off the bus before any other question, so that an instance that reads the call only now
            // finds its caller gone; whatever is asked next goes on a connection of its own
            bus.reset();
            bus = connectToSession();
            if (!bus) {
                return Outcome{Outcome::Result::failed, why};
            }
        }
        // an instance that quit during the call left nobody to take the links: the caller starts one
        std::optional<std::string> now = nameOwner(bus.get(), address.busName);
        if (now && now->empty()) {
            return Outcome{Outcome::Result::notRunning, {}};
        }
        if (!error || !meansLeaving(error.get()) || !now || !asked) {
            return Outcome{Outcome::Result::failed, why};
        }
        // the owner asked is leaving and took nothing: the links go to the next instance, at once when one already
        // took the name over
        while (now == asked && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            now = nameOwner(bus.get(), address.busName);
        }
        if (!now || now == asked) {
            return Outcome{Outcome::Result::failed, why};
        }
        if (now->empty()) {
            return Outcome{Outcome::Result::notRunning, {}};
        }
    }
}

} // namespace platform::InstanceClient
