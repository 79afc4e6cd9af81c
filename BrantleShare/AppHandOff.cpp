// Hands an own-scheme link to the running application over the session bus, starting it when needed.
#include "BrantleShare/AppHandOff.h"

#include <memory>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "BrantleCore/WordsCommands.h"
#include "BrantleForward/Programs.h"
#include "BrantleForward/SessionBus.h"
#include "BrantleShare/HandOff.h"
#include "Platform/GioLaunch.h"
#include "Platform/InstanceAddress.h"
#include "Platform/InstanceClient.h"
#include "Platform/ProcessEnvironment.h"
#include "Platform/ThreadRoom.h"

namespace brantle::AppHandOff
{

namespace
{

using platform::InstanceClient::Outcome;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
    void operator()(GError *error) const { g_error_free(error); }
};
struct LoopUnref {
    void operator()(GMainLoop *loop) const { g_main_loop_unref(loop); }
};
struct ContextUnref {
    void operator()(GMainContext *context) const { g_main_context_unref(context); }
};

void setError(std::string *error, std::string text)
{
    if (error != nullptr) {
        *error = std::move(text);
    }
}

struct Watch {
    GMainLoop *loop = nullptr;
    bool appeared = false;
};

void nameAppeared(GDBusConnection *, const gchar *, const gchar *, gpointer data)
{
    auto *watch = static_cast<Watch *>(data);
    watch->appeared = true;
    g_main_loop_quit(watch->loop);
}

gboolean deadlinePassed(gpointer data)
{
    g_main_loop_quit(static_cast<GMainLoop *>(data));
    return G_SOURCE_REMOVE;
}

// GIO's bus client runs on two threads of its own ('gmain' and 'gdbus') and ends the process when it cannot have one
constexpr int gioThreads = 2;

std::optional<platform::InstanceAddress> address()
{
    return platform::InstanceAddress::forApp(HandOff::appIdentifier, platform::ProcessEnvironment::current());
}

// Hands the link to the instance: through the forwarder's small bus client, which needs no thread, on a bus it
// speaks; through GIO's only on any other, and only when the threads GIO needs can be had.
Outcome handOver(const platform::InstanceAddress &where, const std::string &url)
{
    if (const auto socket = forward::SessionBus::socketAddress(platform::ProcessEnvironment::current())) {
        return forward::SessionBus::open(*socket, where, {url}, {}, platform::InstanceClient::replyDeadline);
    }
    if (!platform::ThreadRoom::available(gioThreads)) {
        return Outcome{Outcome::Result::failed, Words::handOffNoThread()};
    }
    return platform::InstanceClient::forward(where, {url});
}

} // namespace

void settleSessionBus()
{
    platform::ProcessEnvironment::settleSessionBus();
}

bool start(std::chrono::milliseconds deadline, std::string *error)
{
    const auto where = address();
    if (!where) {
        setError(error, Words::handOffNoBusName());
        return false;
    }
    const std::string entry = std::string(HandOff::appIdentifier) + ".desktop";
    std::unique_ptr<GDesktopAppInfo, ObjectUnref> app(g_desktop_app_info_new(entry.c_str()));
    if (!app) {
        setError(error, Words::handOffNotInstalled(entry));
        return false;
    }
    GError *raw = nullptr;
    std::unique_ptr<GDBusConnection, ObjectUnref> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    std::unique_ptr<GError, ErrorFree> failure(raw);
    if (!bus) {
        // GIO's words for it would be the library's
        setError(error, Words::handOffNoSessionBus());
        return false;
    }

    // the watch and the deadline run on a context of their own, so nothing else of this process is dispatched
    std::unique_ptr<GMainContext, ContextUnref> context(g_main_context_new());
    g_main_context_push_thread_default(context.get());
    std::unique_ptr<GMainLoop, LoopUnref> loop(g_main_loop_new(context.get(), FALSE));
    Watch watch{loop.get(), false};
    const guint watchId = g_bus_watch_name_on_connection(bus.get(),
        where->busName.c_str(),
        G_BUS_NAME_WATCHER_FLAGS_NONE,
        nameAppeared,
        nullptr,
        &watch,
        nullptr);

    raw = nullptr;
    // a start for a share shows nothing but where the link goes
    std::unique_ptr<GAppLaunchContext, ObjectUnref> launch(g_app_launch_context_new());
    g_app_launch_context_setenv(launch.get(), programs::quietStart, "1");
    const bool launched = platform::GioLaunch::launch(G_APP_INFO(app.get()), nullptr, launch.get(), &raw);
    failure.reset(raw);
    if (launched) {
        GSource *timeout = g_timeout_source_new(static_cast<guint>(deadline.count()));
        g_source_set_callback(timeout, deadlinePassed, loop.get(), nullptr);
        g_source_attach(timeout, context.get());
        if (!watch.appeared) {
            g_main_loop_run(loop.get());
        }
        g_source_destroy(timeout);
        g_source_unref(timeout);
    }
    g_bus_unwatch_name(watchId);
    g_main_context_pop_thread_default(context.get());
    if (!launched) {
        setError(error, failure ? notStarted(failure->domain, failure->code) : Words::handOffNotStarted());
        return false;
    }
    if (!watch.appeared) {
        setError(error, Words::handOffNoAnswer());
    }
    return watch.appeared;
}

std::string notStarted(std::uint32_t domain, int code)
{
    // a fork refused (the process limit reached, or no memory), or no memory for the program
    const bool noRoom = domain == G_SPAWN_ERROR && (code == G_SPAWN_ERROR_FORK || code == G_SPAWN_ERROR_NOMEM);
    return noRoom ? Words::handOffNoRoomToStart() : Words::handOffNotStarted();
}

bool open(const std::string &url, std::string *error)
{
    const auto where = address();
    if (!where) {
        setError(error, Words::handOffNoBusName());
        return false;
    }
    Outcome outcome = handOver(*where, url);
    if (outcome.result == Outcome::Result::notRunning) {
        // a start needs a process and GIO's threads: where none can be had, nothing is tried
        if (!platform::ThreadRoom::available(gioThreads)) {
            setError(error, Words::handOffNoRoomToStart());
            return false;
        }
        if (!start(std::chrono::seconds(15), error)) {
            return false;
        }
        outcome = handOver(*where, url);
    }
    if (outcome.result != Outcome::Result::handed) {
        setError(error, outcome.error.empty() ? Words::handOffNotRunning() : outcome.error);
        return false;
    }
    return true;
}

} // namespace brantle::AppHandOff
