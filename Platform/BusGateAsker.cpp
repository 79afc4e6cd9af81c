// CallerAsker: the bus gate's own connection for asking the bus daemon who a caller is.
#include "Platform/BusGateAsker.h"

#include <limits>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <gio/gio.h>

#include "Platform/InstanceAddress.h"
#include "Platform/PlatformError.h"

namespace platform
{

namespace
{

// how long the daemon may take to answer before the caller's calls go on without its process ID
constexpr int answerWithinMs = 10000;

// One question on its way, from the asking thread to the asker's loop and back in the reply.
struct Question {
    // Borrowed from Impl, which holds the only reference and drops it only after the loop thread
    // has been joined.
    GDBusConnection *connection = nullptr;
    std::string name;
    CallerAsker::Answer answer;
};

// Turns a finished call into a CallerLookup. A reply gives a process ID only when it fits in
// 1..INT_MAX, so 0 or 4294967295 leave it empty. With no reply, left is set only for the daemon's
// NameHasNoOwner error, and a timeout or any other failure leaves both fields unset.
CallerLookup lookupOf(GVariant *reply, GError *error)
{
    CallerLookup said;
    if (reply != nullptr) {
        guint32 pid = 0;
        g_variant_get(reply, "(u)", &pid);
        if (pid > 0 && pid <= static_cast<guint32>(std::numeric_limits<int>::max())) {
            said.pid = static_cast<int>(pid);
        }
        return said;
    }
    // A local failure, such as the timeout, carries no remote error name, so this yields null.
    gchar *remote = error != nullptr ? g_dbus_error_get_remote_error(error) : nullptr;
    said.left = remote != nullptr && std::string_view(remote) == "org.freedesktop.DBus.Error.NameHasNoOwner";
    g_free(remote);
    return said;
}

// Runs on the asker's thread for each question sent. It takes back ownership, so the question is
// freed once answer has been told, and an empty Answer is passed over.
void replied(GObject *source, GAsyncResult *result, gpointer data)
{
    std::unique_ptr<Question> question(static_cast<Question *>(data));
    GError *error = nullptr;
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    const CallerLookup said = lookupOf(reply, error);
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    if (question->answer) {
        question->answer(said);
    }
}

// Runs on the asker's loop, so that the reply is dispatched there too.
gboolean send(gpointer data)
{
    // the reply owns it from here; the one queued goes with its source
    auto *question = new Question(std::move(*static_cast<Question *>(data)));
    // Asynchronous. replied is dispatched on this thread's default context, which the loop thread
    // pushed, so answers come on the asker's thread and the asking thread never waits.
    g_dbus_connection_call(question->connection,
        "org.freedesktop.DBus",
        "/org/freedesktop/DBus",
        "org.freedesktop.DBus",
        "GetConnectionUnixProcessID",
        g_variant_new("(s)", question->name.c_str()),
        G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE,
        answerWithinMs,
        nullptr,
        replied,
        question);
    // Runs once. Removing the source then runs the destroy notify from ask on the moved-from
    // original.
    return G_SOURCE_REMOVE;
}

gboolean quit(gpointer data)
{
    g_main_loop_quit(static_cast<GMainLoop *>(data));
    return G_SOURCE_REMOVE;
}

} // namespace

struct CallerAsker::Impl {
    GDBusConnection *connection = nullptr;
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;
    std::thread thread;

    Impl() = default;
    Impl(const Impl &) = delete;
    Impl &operator=(const Impl &) = delete;
    // The loop is quit from within its own context, and the thread is joined before the connection
    // is closed, so no reply callback can run against a closed or freed connection.
    ~Impl()
    {
        if (thread.joinable()) {
            g_main_context_invoke(context, quit, loop);
            thread.join();
        }
        if (connection != nullptr) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        if (loop != nullptr) {
            g_main_loop_unref(loop);
        }
        if (context != nullptr) {
            // questions still queued there are dropped with their answers
            g_main_context_unref(context);
        }
    }
};

CallerAsker::CallerAsker(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

CallerAsker::~CallerAsker() = default;

gantrix::Expected<std::unique_ptr<CallerAsker>> CallerAsker::open(const std::string &address)
{
    GError *error = nullptr;
    // Authenticates as a client and registers with the daemon as a bus connection, blocking until
    // both are done.
    GDBusConnection *connection = g_dbus_connection_new_for_address_sync(address.c_str(),
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr,
        nullptr,
        &error);
    if (connection == nullptr) {
        const std::string why = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        return platformError(fmt::format("no connection of the gate's own to the bus: {}", why));
    }
    auto impl = std::make_unique<Impl>();
    impl->connection = connection;
    GIOStream *stream = g_dbus_connection_get_stream(connection);
    // Only a socket transport has a descriptor whose peer can be checked, so any other stream is
    // refused. In that case impl, whose thread has not started, just closes the connection.
    if (!G_IS_SOCKET_CONNECTION(stream)
        || !peerIsThisUser(g_socket_get_fd(g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream))))) {
        return platformError("the gate's own connection to the bus is not to this user's bus");
    }
    impl->context = g_main_context_new();
    impl->loop = g_main_loop_new(impl->context, FALSE);
    // The thread keeps a raw pointer. The Impl stays at this heap address after impl is moved into
    // the asker, and ~Impl joins the thread before its members go.
    Impl *running = impl.get();
    impl->thread = std::thread([running] {
        g_main_context_push_thread_default(running->context);
        g_main_loop_run(running->loop);
        g_main_context_pop_thread_default(running->context);
    });
    return std::unique_ptr<CallerAsker>(new CallerAsker(std::move(impl)));
}

void CallerAsker::ask(const std::string &name, Answer answer)
{
    // Called from any thread but the asker's, send is queued on the asker's context rather than
    // run at once. The destroy notify deletes this heap question after send has moved its contents
    // out.
    auto *question = new Question{m_impl->connection, name, std::move(answer)};
    g_main_context_invoke_full(m_impl->context, G_PRIORITY_DEFAULT, send, question, [](gpointer data) {
        delete static_cast<Question *>(data);
    });
}

} // namespace platform
