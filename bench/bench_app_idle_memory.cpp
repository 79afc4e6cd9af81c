// Idle memory of the running application after its windows went away (`build/bench/bench_app_idle_memory`): on an
// Xvfb server and under headless sway, kwin and mutter (a session whose server is not installed is skipped), with a
// private session bus where the bench plays the desktop's tray (a StatusNotifierWatcher taking every item) and a
// throw-away home, (a) a link no rule decides shows the picker, Escape dismisses it; (b) a start without links opens
// Settings, which is then closed as the desktop's close button would (WM_DELETE_WINDOW on X11, Ctrl+W elsewhere);
// (c) as (a), then the instance is sent calls of 60 MiB each, as a hostile program on the bus would (a link to open and
// to look up, an unknown method, a wrong signature, each one string; a list of links to open, and to an unknown method;
// then eight links to open at once; then 640 links of 100 KiB to open, while `brantle where` is asked every 100 ms),
// all refused; the resident memory before them, its peak, the slowest answer, and the longest `brantle where` took
// are reported beside the figures after them; (d) as (a), then 100 connections each send 3 WhereWillItOpen calls of
// 17.8 MB (just under the largest message the instance takes in) at once, while `brantle where` is asked every 100 ms:
// the resident memory before, its peak, how many of the 300 calls were answered (each refused, as too long a link or
// as too many waiting), the longest `brantle where` took and how many of those failed are reported the same way.
// Five seconds later the instance's resident memory is read (VmRSS, with its anonymous and file-backed parts, and its
// proportional share, Pss, which divides the library pages it shares with other programs among them), and the
// OpenGL and LLVM libraries it has mapped are counted. Each case in a new instance, BRANTLE_IDLE_MEMORY_RUNS times
// (5); medians printed at the end. Run as root, the program becomes an unprivileged user, as the Wayland tests do.
// Reported, never asserted.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/Words.h"
#include "BuildPaths.h"
#include "Platform/InstanceAddress.h"
#include "Platform/X11Atom.h"
#include "Platform/tests/x11/MapWatch.h"
#include "bench/BenchBus.h"
#include "bench/BenchDesktop.h"
#include "bench/BenchSessions.h"
#include "bench/WaylandPickerWatch.h"
#include "testsupport/BusMessageBytes.h"

using namespace brantle;
namespace fs = std::filesystem;

namespace
{

using bench::fail;
using bench::finish;
using bench::forwarder;
using bench::median;

constexpr const char *busName = "org.gantrix.Bench.IdleMemory";
constexpr auto patience = std::chrono::seconds(30);
constexpr auto settle = std::chrono::seconds(5);

const char trayXml[] = "<node><interface name='org.kde.StatusNotifierWatcher'>"
                       "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
                       "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
                       "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
                       "<property name='ProtocolVersion' type='i' access='read'/>"
                       "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
                       "</interface></node>";

void trayCall(GDBusConnection *,
    const gchar *,
    const gchar *,
    const gchar *,
    const gchar *,
    GVariant *,
    GDBusMethodInvocation *invocation,
    gpointer)
{
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant *
trayProperty(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *name, GError **, gpointer)
{
    const std::string_view property(name);
    if (property == "IsStatusNotifierHostRegistered") {
        return g_variant_new_boolean(TRUE);
    }
    if (property == "ProtocolVersion") {
        return g_variant_new_int32(0);
    }
    return g_variant_new_strv(nullptr, 0);
}

const GDBusInterfaceVTable trayTable{trayCall, trayProperty, nullptr, {}};

// The desktop's tray on the private bus, answering on a thread of its own.
class Tray
{
public:
    explicit Tray(const std::string &address)
        : m_thread([this, address] {
            g_main_context_push_thread_default(m_context);
            GDBusConnection *bus = bench::busConnection(address);
            GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(trayXml, nullptr);
            g_dbus_connection_register_object(bus,
                "/StatusNotifierWatcher",
                node->interfaces[0],
                &trayTable,
                nullptr,
                nullptr,
                nullptr);
            g_bus_own_name_on_connection(bus,
                "org.kde.StatusNotifierWatcher",
                G_BUS_NAME_OWNER_FLAGS_NONE,
                nullptr,
                nullptr,
                nullptr,
                nullptr);
            g_main_loop_run(m_loop);
            g_dbus_node_info_unref(node);
            g_object_unref(bus);
            g_main_context_pop_thread_default(m_context);
        })
    {
    }
    ~Tray()
    {
        g_main_loop_quit(m_loop);
        m_thread.join();
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }
    Tray(const Tray &) = delete;
    Tray &operator=(const Tray &) = delete;

private:
    GMainContext *m_context = g_main_context_new();
    GMainLoop *m_loop = g_main_loop_new(m_context, FALSE);
    std::thread m_thread;
};

// Asks the window titled `title` to close, as a window manager's close button does.
bool closeWindow(const std::string &display, const std::string &title)
{
    xcb_connection_t *c = xcb_connect(display.c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    bool sent = false;
    if (tree != nullptr) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_property_reply_t *name = xcb_get_property_reply(c,
                xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                nullptr);
            const bool match = name != nullptr
                && std::string(static_cast<const char *>(xcb_get_property_value(name)),
                       static_cast<std::size_t>(xcb_get_property_value_length(name)))
                    == title;
            std::free(name);
            if (!match) {
                continue;
            }
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = children[i];
            message.type = platform::X11::atom(c, "WM_PROTOCOLS");
            message.data.data32[0] = platform::X11::atom(c, "WM_DELETE_WINDOW");
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c, 0, children[i], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
            sent = true;
        }
        std::free(tree);
    }
    xcb_flush(c);
    xcb_disconnect(c);
    return sent;
}

enum class Case {
    picker,
    settings,
    bigCalls,
    flood
};

struct Figures {
    double rss = 0;
    // resident MiB before the big calls and at the peak, and the slowest answer to one of them in milliseconds (big
    // calls only)
    double before = 0;
    double peak = 0;
    double answerMs = 0;
    // the longest `brantle where` took while the 64 MiB call of long links (or the flood) was under way
    double otherMs = 0;
    // the flood only: its calls answered, the `brantle where` that failed meanwhile, the longest the same question
    // took on a connection already open, and how long the flood lasted in seconds
    double floodAnswered = 0;
    double otherFailed = 0;
    double directMs = 0;
    double floodSeconds = 0;
    double anon = 0;
    double file = 0;
    double pss = 0;
    // resident MiB of the OpenGL driver and its compiler (EGL, GL, Mesa, LLVM, the DRI drivers)
    double gl = 0;
};

// The resident KiB of what `pid` maps from the OpenGL stack, from its smaps.
long glKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    long total = 0;
    bool counting = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line.front())) != 0
            && line.find('-') < line.find(' ')) {
            counting = false;
            for (const char *name : {"libEGL", "libGL", "libgbm", "libglapi", "mesa", "libLLVM", "dri/", "_dri.so"}) {
                counting = counting || line.find(name) != std::string::npos;
            }
        } else if (counting && line.starts_with("Rss:")) {
            total += std::strtol(line.c_str() + 4, nullptr, 10);
        }
    }
    return total;
}

// The proportional set size of `pid` in KiB, from its smaps rollup; -1 when unreadable.
long pssKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("Pss:")) {
            return std::strtol(line.c_str() + 4, nullptr, 10);
        }
    }
    return -1;
}

// 60 MiB as one string, or as many links of 100 bytes.
GVariant *oneString()
{
    static const std::string big(60 * 1024 * 1024, 'a');
    return g_variant_new_take_string(g_strdup(big.c_str()));
}

GVariant *manyLinks()
{
    static const std::string link = "https://many.example/" + std::string(79, 'a');
    GVariantBuilder links;
    g_variant_builder_init(&links, G_VARIANT_TYPE("as"));
    for (int i = 0; i < 60 * 1024 * 1024 / 100; ++i) {
        g_variant_builder_add(&links, "s", link.c_str());
    }
    return g_variant_builder_end(&links);
}

// Calls `method` of the instance and waits for its answer; how long that took, in milliseconds.
double call(GDBusConnection *bus, const char *interface, const char *method, GVariant *arguments)
{
    const std::string path = platform::InstanceAddress::pathFor(busName);
    const auto start = std::chrono::steady_clock::now();
    GError *error = nullptr;
    GVariant *reply = g_dbus_connection_call_sync(bus,
        busName,
        path.c_str(),
        interface,
        method,
        arguments,
        nullptr,
        G_DBUS_CALL_FLAGS_NONE,
        60000,
        nullptr,
        &error);
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    return took;
}

// Sends an Open call of 640 links of 100 KiB (more characters than one call may carry) from a connection of its own,
// and meanwhile asks `brantle where` every 100 ms, as a user would; the longest that took, in milliseconds.
double otherCallerDuringLongLinks(const std::string &address)
{
    std::atomic<bool> answered{false};
    std::thread big([&] {
        GDBusConnection *own = bench::busConnection(address);
        const std::string link = "https://long.example/" + std::string(100 * 1024 - 21, 'a');
        GVariantBuilder links;
        g_variant_builder_init(&links, G_VARIANT_TYPE("as"));
        for (int i = 0; i < 640; ++i) {
            g_variant_builder_add(&links, "s", link.c_str());
        }
        call(own,
            "org.freedesktop.Application",
            "Open",
            g_variant_new("(@as@a{sv})",
                g_variant_builder_end(&links),
                g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)));
        g_object_unref(own);
        answered = true;
    });
    double longest = 0;
    while (!answered) {
        const auto start = std::chrono::steady_clock::now();
        finish(bench::start({forwarder.string(), "where", "https://elsewhere.example/"}));
        longest = std::max(longest,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    big.join();
    return longest;
}

// Sends the instance six calls of 60 MiB one after the other, then eight at once, all refused; the longest any took
// to be answered, in milliseconds.
double sendBigCalls(GDBusConnection *bus)
{
    GVariant *noData = g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0);
    struct Call {
        const char *interface;
        const char *method;
        GVariant *arguments;
    };
    const Call calls[] = {
        {"com.gantrix.Brantle.Actions", "OpenLink", g_variant_new("(@sb)", oneString(), FALSE)},
        {"com.gantrix.Brantle.Actions", "WhereWillItOpen", g_variant_new("(@s)", oneString())},
        {"com.gantrix.Brantle.Actions", "NoSuchAction", g_variant_new("(@s)", oneString())},
        // a wrong signature, then the right one with more links than are taken
        {"org.freedesktop.Application", "Open", g_variant_new("(@s)", oneString())},
        {"org.freedesktop.Application", "Open", g_variant_new("(@as@a{sv})", manyLinks(), noData)},
        {"com.gantrix.Brantle.Actions", "NoSuchAction", g_variant_new("(@as)", manyLinks())},
    };
    double slowest = 0;
    for (const Call &one : calls) {
        slowest = std::max(slowest, call(bus, one.interface, one.method, one.arguments));
    }
    std::vector<double> took(8);
    std::vector<std::thread> callers;
    for (double &time : took) {
        callers.emplace_back([bus, &time] {
            time = call(bus, "com.gantrix.Brantle.Actions", "OpenLink", g_variant_new("(@sb)", oneString(), FALSE));
        });
    }
    for (std::thread &caller : callers) {
        caller.join();
    }
    return std::max(slowest, *std::max_element(took.begin(), took.end()));
}

bool sendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// One hostile connection: logs in on the bus at `address`, sends the calls `serials` (the header of `call` with each
// serial, then its body, which all share) at once and reads the answers; how many of them came.
int floodOnce(const std::string &address,
    const std::string &call,
    std::size_t headerSize,
    std::uint32_t first,
    int calls)
{
    GIOStream *stream = g_dbus_address_get_stream_sync(address.c_str(), nullptr, nullptr, nullptr);
    if (stream == nullptr || !G_IS_SOCKET_CONNECTION(stream)) {
        return 0;
    }
    const int fd = g_socket_get_fd(g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream)));
    // GIO keeps its sockets from blocking; this connection waits on each read and write
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const std::string start = testsupport::loginBytes();
    int answered = 0;
    if (sendAll(fd, start)) {
        for (int i = 0; i < calls; ++i) {
            std::string header = call.substr(0, headerSize);
            const std::uint32_t serial = first + static_cast<std::uint32_t>(i);
            std::memcpy(header.data() + 8, &serial, sizeof serial);
            if (!sendAll(fd, header) || !sendAll(fd, std::string_view(call).substr(headerSize))) {
                break;
            }
        }
        // the login's answer line, then messages: the answers to the calls are counted
        std::string got;
        char chunk[65536];
        std::size_t at = std::string::npos;
        while (answered < calls) {
            if (at == std::string::npos) {
                at = got.find("\r\n");
                at = at == std::string::npos ? at : at + 2;
            }
            if (at != std::string::npos && got.size() >= at + 16) {
                const gssize size =
                    g_dbus_message_bytes_needed(reinterpret_cast<guchar *>(got.data() + at), 16, nullptr);
                if (size > 0 && got.size() >= at + static_cast<std::size_t>(size)) {
                    GDBusMessage *message = g_dbus_message_new_from_blob(reinterpret_cast<guchar *>(got.data() + at),
                        static_cast<gsize>(size),
                        G_DBUS_CAPABILITY_FLAGS_NONE,
                        nullptr);
                    if (message != nullptr) {
                        const guint32 to = g_dbus_message_get_reply_serial(message);
                        answered += to >= first && to < first + static_cast<std::uint32_t>(calls) ? 1 : 0;
                        g_object_unref(message);
                    }
                    at += static_cast<std::size_t>(size);
                    continue;
                }
            }
            const ssize_t read = ::recv(fd, chunk, sizeof chunk, 0);
            if (read <= 0) {
                break;
            }
            got.append(chunk, static_cast<std::size_t>(read));
        }
    }
    g_object_unref(stream);
    return answered;
}

struct Flood {
    int answered = 0;
    double otherMs = 0;
    double directMs = 0;
    double floodMs = 0;
    int otherFailed = 0;
};

// 100 connections each send 3 WhereWillItOpen calls of 17.8 MB at once, while `brantle where` is asked every 100 ms.
Flood flood(const std::string &address, GDBusConnection *bus)
{
    constexpr int connections = 100;
    constexpr int calls = 3;
    const std::string path = platform::InstanceAddress::pathFor(busName);
    GDBusMessage *message =
        g_dbus_message_new_method_call(busName, path.c_str(), "com.gantrix.Brantle.Actions", "WhereWillItOpen");
    g_dbus_message_set_serial(message, 2);
    // 17.8 MB in all, under the 17 MiB the instance takes in at most
    const std::string text = "https://long.example/" + std::string(17'800'000 - 21, 'a');
    g_dbus_message_set_body(message, g_variant_new("(s)", text.c_str()));
    std::string blob = testsupport::bytesOf(message);
    const gssize whole = g_dbus_message_bytes_needed(reinterpret_cast<guchar *>(blob.data()), 16, nullptr);
    guint32 bodySize = 0;
    std::memcpy(&bodySize, blob.data() + 4, sizeof bodySize);
    const std::size_t headerSize = blob.size() - GUINT32_FROM_LE(bodySize);
    Flood figures;
    if (whole != static_cast<gssize>(blob.size())) {
        return figures;
    }
    std::atomic<int> answered{0};
    std::atomic<int> running{connections};
    std::vector<std::thread> attackers;
    for (int i = 0; i < connections; ++i) {
        attackers.emplace_back([&] {
            answered += floodOnce(address, blob, headerSize, 2, calls);
            --running;
        });
    }
    const auto began = std::chrono::steady_clock::now();
    while (running > 0) {
        const auto start = std::chrono::steady_clock::now();
        const std::string errors = (fs::temp_directory_path() / "bench-idle-memory-where.err").string();
        const int status =
            finish(bench::start({forwarder.string(), "where", "https://elsewhere.example/"}, nullptr, errors.c_str()));
        if (status != 0) {
            ++figures.otherFailed;
            std::ifstream said(errors);
            std::fprintf(stderr,
                "`brantle where` failed: %s\n",
                std::string(std::istreambuf_iterator<char>(said), {}).c_str());
        }
        std::filesystem::remove(errors);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        figures.otherMs = std::max(figures.otherMs, took);
        // the same question on a connection already open: the instance's own answer, without a program's start
        const double direct = call(bus,
            "com.gantrix.Brantle.Actions",
            "WhereWillItOpen",
            g_variant_new("(s)", "https://elsewhere.example/"));
        figures.directMs = std::max(figures.directMs, direct);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    figures.floodMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    for (std::thread &attacker : attackers) {
        attacker.join();
    }
    figures.answered = answered;
    return figures;
}

// One instance in a new home: the case's window shown and gone, then the idle figures in MiB.
std::optional<Figures> measure(const bench::DisplaySession &display, Case which)
{
    bench::PrivateSession session("bench-idle-memory", busName);
    display.use();
    const fs::path root = session.root();
    bench::shareMachineData(root);
    const fs::path applications = root / "XDG_DATA_HOME" / "applications";
    for (const char *id : {"org.example.Fast", "org.example.Quiet", "org.example.Third"}) {
        bench::writeFastBrowser(applications, id, id, root / "started.log");
    }
    finish(bench::start({"update-desktop-database", applications.string()}));
    BrantleSettings settings;
    settings.fallbacks["web"] = Fallback{true, std::nullopt};
    settings.onboarded = true;
    bench::writeSettings(root, settings);
    Tray tray(session.address());
    GDBusConnection *bus = bench::busConnection(session.address());
    while (!bench::nameHasOwner(bus, "org.kde.StatusNotifierWatcher")) {
        ::usleep(1000);
    }

    const std::string title = which == Case::settings ? Words::settings() : "Brantle Picker";
    std::vector<std::string> command{forwarder.string()};
    if (which != Case::settings) {
        command.emplace_back("https://elsewhere.example/");
    }
    // the program started: the instance itself for Settings, else the forwarder, which starts the instance detached
    pid_t started = 0;
    bool shown = false;
    std::thread drain;
    if (display.wayland() && which != Case::settings) {
        // the instance tells its own Wayland requests on its errors, which go to its background log
        ::setenv("WAYLAND_DEBUG", "client", 1);
        const int errors = bench::freshLog(session.backgroundLog());
        started = bench::start(command, nullptr, "/dev/null");
        ::unsetenv("WAYLAND_DEBUG");
        shown = bench::WaylandPickerWatch(errors, title).waitFirstFrame(patience).has_value();
    } else if (display.wayland()) {
        // read to their end so it never waits on them
        ::setenv("WAYLAND_DEBUG", "client", 1);
        int errors = -1;
        started = bench::startWithErrors(command, errors);
        ::unsetenv("WAYLAND_DEBUG");
        const int rest = ::dup(errors);
        shown = bench::WaylandPickerWatch(errors, title).waitFirstFrame(patience).has_value();
        drain = std::thread([rest] {
            char chunk[65536];
            while (::read(rest, chunk, sizeof chunk) > 0) { }
            ::close(rest);
        });
    } else {
        testsupport::MapWatch window(title, display.x11());
        started = bench::start(command, nullptr, "/dev/null");
        shown = window.waitMapped(patience);
    }
    std::optional<Figures> figures;
    if (!shown) {
        std::fprintf(stderr, "the window \"%s\" did not come\n", title.c_str());
    }
    // the instance, by the bus's account
    const pid_t instance = shown ? bench::awaitOwner(bus, busName, patience).value_or(0) : 0;
    if (shown && instance == 0) {
        std::fprintf(stderr, "no instance owns the bus name\n");
    }
    if (instance > 0) {
        // what a person does a moment after the window appeared
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const bool closed = which != Case::settings ? display.type("Escape")
            : display.wayland()                     ? display.type("ctrl+w")
                                                    : closeWindow(display.x11(), title);
        if (!closed) {
            std::fprintf(stderr, "the key that closes \"%s\" could not be sent\n", title.c_str());
        }
        constexpr double mib = 1024.0;
        double before = 0;
        double answerMs = 0;
        double otherMs = 0;
        Flood flooded;
        if (closed && which == Case::bigCalls) {
            std::this_thread::sleep_for(settle);
            before = bench::statusKiB(instance, "VmRSS") / mib;
            answerMs = sendBigCalls(bus);
            otherMs = otherCallerDuringLongLinks(session.address());
        }
        if (closed && which == Case::flood) {
            std::this_thread::sleep_for(settle);
            before = bench::statusKiB(instance, "VmRSS") / mib;
            flooded = flood(session.address(), bus);
            otherMs = flooded.otherMs;
        }
        if (closed) {
            std::this_thread::sleep_for(settle);
            figures = Figures{bench::statusKiB(instance, "VmRSS") / mib,
                before,
                bench::statusKiB(instance, "VmHWM") / mib,
                answerMs,
                otherMs,
                static_cast<double>(flooded.answered),
                static_cast<double>(flooded.otherFailed),
                flooded.directMs,
                flooded.floodMs / 1000,
                bench::statusKiB(instance, "RssAnon") / mib,
                bench::statusKiB(instance, "RssFile") / mib,
                static_cast<double>(pssKiB(instance)) / mib,
                static_cast<double>(glKiB(instance)) / mib};
        }
    }
    bench::endInstance(bus, busName, started);
    if (drain.joinable()) {
        drain.join();
    }
    g_object_unref(bus);
    return figures;
}

std::map<std::string, std::vector<Figures>> &samples()
{
    static std::map<std::string, std::vector<Figures>> all;
    return all;
}

void BM_IdleMemory(benchmark::State &state)
{
    const auto kind = static_cast<bench::Session>(state.range(0));
    const auto which = static_cast<Case>(state.range(1));
    const bench::DisplaySession display(kind);
    if (!display.missing().empty()) {
        state.SkipWithError(display.missing().c_str());
        return;
    }
    const char *after = which == Case::picker ? "after a picker was dismissed"
        : which == Case::settings             ? "after Settings was closed"
        : which == Case::bigCalls             ? "after a picker and fifteen refused calls of 60 MiB or more"
                                              : "after a picker and 300 calls of 17.8 MB from 100 connections at once";
    auto &runs = samples()[std::string(bench::sessionName(kind)) + ", " + after];
    for (auto _ : state) {
        const std::optional<Figures> figures = measure(display, which);
        if (!figures) {
            state.SkipWithError("the window did not come or did not go");
            break;
        }
        runs.push_back(*figures);
        state.counters["rss_mib"] = figures->rss;
    }
}

int runsPerCase()
{
    const char *asked = std::getenv("BRANTLE_IDLE_MEMORY_RUNS");
    const int runs = asked != nullptr ? std::atoi(asked) : 0;
    return runs > 0 ? runs : 5;
}

} // namespace

int main(int argc, char **argv)
{
    testsupport::runAsUnprivilegedUser(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RegisterBenchmark("BM_IdleMemory", BM_IdleMemory)
        ->ArgsProduct({{static_cast<int>(bench::Session::xvfb),
                           static_cast<int>(bench::Session::sway),
                           static_cast<int>(bench::Session::kwin),
                           static_cast<int>(bench::Session::mutter)},
            {static_cast<int>(Case::picker),
                static_cast<int>(Case::settings),
                static_cast<int>(Case::bigCalls),
                static_cast<int>(Case::flood)}})
        ->ArgNames({"session", "case"})
        ->Iterations(runsPerCase());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nidle resident memory, medians in MiB (with a tray):\n");
    for (const auto &[name, runs] : samples()) {
        std::vector<double> rss;
        std::vector<double> anon;
        std::vector<double> file;
        std::vector<double> pss;
        std::vector<double> gl;
        std::vector<double> before;
        std::vector<double> peak;
        std::vector<double> answerMs;
        std::vector<double> otherMs;
        std::vector<double> floodAnswered;
        std::vector<double> otherFailed;
        std::vector<double> directMs;
        std::vector<double> floodSeconds;
        for (const Figures &f : runs) {
            floodAnswered.push_back(f.floodAnswered);
            otherFailed.push_back(f.otherFailed);
            directMs.push_back(f.directMs);
            floodSeconds.push_back(f.floodSeconds);
            otherMs.push_back(f.otherMs);
            before.push_back(f.before);
            peak.push_back(f.peak);
            answerMs.push_back(f.answerMs);
            pss.push_back(f.pss);
            gl.push_back(f.gl);
            rss.push_back(f.rss);
            anon.push_back(f.anon);
            file.push_back(f.file);
        }
        std::printf(
            "  %s: %.1f (anonymous %.1f, file-backed %.1f; proportional %.1f; OpenGL and LLVM %.1f; %zu runs)\n",
            name.c_str(),
            median(rss),
            median(anon),
            median(file),
            median(pss),
            median(gl),
            runs.size());
        if (median(floodAnswered) > 0) {
            std::printf(
                "    before the calls %.1f, at the peak %.1f; %.0f of the 300 calls answered in %.0f s; meanwhile "
                "`brantle where` took %.0f ms at most (%.0f failed), the same call on an open connection "
                "%.0f ms\n",
                median(before),
                median(peak),
                median(floodAnswered),
                median(floodSeconds),
                median(otherMs),
                median(otherFailed),
                median(directMs));
        } else if (median(answerMs) > 0) {
            std::printf("    before the calls %.1f, at the peak %.1f; the slowest answer %.0f ms; `brantle where` took "
                        "%.0f ms at most during 640 links of 100 KiB\n",
                median(before),
                median(peak),
                median(answerMs),
                median(otherMs));
        }
    }
    return 0;
}
