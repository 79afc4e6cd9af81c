// Clicks while many callers flood the running application (`build/bench/bench_app_flood`): on a private session bus
// (the desktop's own limits, far above the tests' 256 connections) and a throw-away home, callers each on a
// connection of their own call again as soon as they are answered (one call at a time), in floods one after another:
// 1,000 asking WhereWillItOpen of a link of 60,000 characters; the same question flagged as wanting no reply, sent by
// 1,000 callers that speak the protocol on their sockets themselves and write the next as soon as a socket takes it;
// 1,000 sending Open with one short link; the same 1,000 calls in flight as 250 connections of 4 each; 300 sending
// Open with one link of 60,000 characters (BRANTLE_FLOOD_CALLERS and BRANTLE_FLOOD_LARGE_CALLERS set other counts).
// During each, 40 clicks go through the forwarder `brantle`, one after another, to a fast browser that writes down
// each link with the time it got it (BRANTLE_FLOOD names the one flood to run). It prints, per flood, the machine's
// load, the clicks answered and refused, the forwarder's time and the time until the browser had the link
// (percentiles), how many flood calls were answered, and what the bus daemon held queued for the instance at the end
// and at most (its statistics interface; -1 when it has none), and whether the clicks could use the instance's door
// (its socket beside the bus, which the forwarder tries first). BRANTLE_FLOOD_BUS_ONLY=1 hides the door from the
// forwarder, so its clicks go over the bus as before there was one. Reported, never asserted. Needs dbus-daemon; the
// programs are taken from the build tree.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BrantleCore/BrantleSettings.h"
#include "BuildPaths.h"
#include "bench/BenchBus.h"
#include "bench/BenchDesktop.h"
#include "testsupport/BusMessageBytes.h"

using namespace brantle;
namespace fs = std::filesystem;

namespace
{

using bench::countFrom;
using bench::fail;
using bench::finish;
using bench::forwarder;
using bench::monotonicNs;
using bench::percentile;
using bench::start;

constexpr const char *busName = "org.gantrix.Bench.Flood";
constexpr const char *busPath = "/org/gantrix/Bench/Flood";
constexpr int clicks = 40;
// how long a click's link may take to reach the browser before it counts as never opened
constexpr auto openPatience = std::chrono::seconds(30);
const std::string large(60000, 'a');

// The throw-away desktop: a home, a private bus, the fast browser for every web link, the application.
class Desktop
{
public:
    Desktop()
        : m_session("bench-flood", busName)
        , m_root(m_session.root())
    {
        const fs::path applications = m_root / "XDG_DATA_HOME" / "applications";
        bench::writeFastBrowser(applications, "org.example.Fast", "Fast Browser", deliveries());
        finish(start({"update-desktop-database", applications.string()}));
        BrantleSettings settings;
        settings.rules.clear();
        settings.fallbacks["web"] = Fallback{false, Target{"org.example.Fast", std::nullopt, false, false}};
        settings.onboarded = true;
        bench::writeSettings(m_root, settings);
        m_instance = start({(fs::path(BRANTLE_BUILD_DIR) / "Brantle" / "brantle-app").string()},
            nullptr,
            (m_root / "instance.log").c_str());
        GDBusConnection *bus = bench::busConnection(address());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!bench::nameHasOwner(bus, busName)) {
            if (std::chrono::steady_clock::now() > deadline) {
                fail("the application did not answer on the bus");
            }
            ::usleep(10000);
        }
        g_object_unref(bus);
    }
    ~Desktop()
    {
        ::kill(m_instance, SIGTERM);
        finish(m_instance);
    }
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    fs::path deliveries() const { return m_root / "delivered.log"; }
    /// A private folder of this user's without the instance's door, for forwarders that are to use the bus only.
    fs::path elsewhere() const
    {
        fs::create_directories(m_root / "elsewhere");
        fs::permissions(m_root / "elsewhere", fs::perms::owner_all);
        return m_root / "elsewhere";
    }
    /// True while the instance's door is in the runtime folder.
    bool doorOpen() const
    {
        std::error_code ignored;
        for (const auto &entry : fs::directory_iterator(m_root / "XDG_RUNTIME_DIR", ignored)) {
            if (entry.path().filename().string().find(".door-") != std::string::npos && entry.is_socket()) {
                return true;
            }
        }
        return false;
    }
    const std::string &address() const { return m_session.address(); }

    /// When the browser first had `link` (monotonic ns); none yet.
    std::optional<long long> openedAt(const std::string &link) const
    {
        std::ifstream in(deliveries());
        for (std::string line; std::getline(in, line);) {
            const auto space = line.find(' ');
            if (space != std::string::npos && std::string_view(line).substr(space + 1) == link) {
                return std::atoll(line.substr(0, space).c_str());
            }
        }
        return std::nullopt;
    }

private:
    bench::PrivateSession m_session;
    fs::path m_root;
    pid_t m_instance = 0;
};

// Callers that each call again as soon as they are answered, on connections of their own served by one thread.
class Flood
{
public:
    enum class Kind {
        where,
        open,
        largeOpen
    };

    /// `callers` connections, each with `inFlight` calls waiting at once.
    Flood(const std::string &address, int callers, Kind kind, int inFlight = 1)
        : m_kind(kind)
    {
        m_context = g_main_context_new();
        m_loop = g_main_loop_new(m_context, FALSE);
        g_main_context_push_thread_default(m_context);
        for (int i = 0; i < callers; ++i) {
            m_callers.push_back(Caller{this, bench::busConnection(address), i, 0});
        }
        g_main_context_pop_thread_default(m_context);
        m_thread = std::thread([this, inFlight] {
            g_main_context_push_thread_default(m_context);
            for (Caller &caller : m_callers) {
                for (int i = 0; i < inFlight; ++i) {
                    call(caller);
                }
            }
            g_main_loop_run(m_loop);
            g_main_context_pop_thread_default(m_context);
        });
    }
    ~Flood()
    {
        m_stop = true;
        g_main_loop_quit(m_loop);
        m_thread.join();
        for (Caller &caller : m_callers) {
            g_dbus_connection_close_sync(caller.bus, nullptr, nullptr);
            g_object_unref(caller.bus);
        }
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }
    Flood(const Flood &) = delete;
    Flood &operator=(const Flood &) = delete;

    int answered() const { return m_answered; }
    int refused() const { return m_refused; }

private:
    struct Caller {
        Flood *flood;
        GDBusConnection *bus;
        int number;
        int sent;
    };

    void call(Caller &caller)
    {
        const std::string link = "https://flood.example/" + std::to_string(caller.number) + "/"
            + std::to_string(caller.sent++) + (m_kind == Kind::open ? "" : "?" + large);
        GVariant *arguments = nullptr;
        if (m_kind == Kind::where) {
            arguments = g_variant_new("(s)", link.c_str());
        } else {
            const char *uris[] = {link.c_str(), nullptr};
            GVariantBuilder data;
            g_variant_builder_init(&data, G_VARIANT_TYPE("a{sv}"));
            arguments = g_variant_new("(^asa{sv})", uris, &data);
        }
        g_dbus_connection_call(caller.bus,
            busName,
            busPath,
            m_kind == Kind::where ? "com.gantrix.Brantle.Actions" : "org.freedesktop.Application",
            m_kind == Kind::where ? "WhereWillItOpen" : "Open",
            arguments,
            nullptr,
            G_DBUS_CALL_FLAGS_NONE,
            60000,
            nullptr,
            &Flood::answeredOne,
            &caller);
    }

    static void answeredOne(GObject *source, GAsyncResult *result, gpointer data)
    {
        auto &caller = *static_cast<Caller *>(data);
        GError *error = nullptr;
        GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply != nullptr) {
            g_variant_unref(reply);
            ++caller.flood->m_answered;
        } else {
            g_clear_error(&error);
            ++caller.flood->m_refused;
        }
        if (!caller.flood->m_stop) {
            caller.flood->call(caller);
        }
    }

    Kind m_kind;
    GMainContext *m_context = nullptr;
    GMainLoop *m_loop = nullptr;
    std::vector<Caller> m_callers;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    std::atomic<int> m_refused{0};
};

// Callers that each send the 60,000-character question flagged as wanting no reply, again and again as fast as
// their sockets take the bytes, as an attacker playing the protocol itself does: a few threads write to every socket
// whenever it has room, each message under a serial of its own, and never read.
class NoReplyFlood
{
public:
    NoReplyFlood(const std::string &address, int callers)
    {
        GDBusMessage *question =
            g_dbus_message_new_method_call(busName, busPath, "com.gantrix.Brantle.Actions", "WhereWillItOpen");
        g_dbus_message_set_body(question, g_variant_new("(s)", ("https://flood.example/?" + large).c_str()));
        g_dbus_message_set_flags(question, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
        g_dbus_message_set_byte_order(question, G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN);
        g_dbus_message_set_serial(question, 2);
        m_question = testsupport::bytesOf(question);
        const std::string login = testsupport::loginBytes();
        for (int i = 0; i < callers; ++i) {
            GError *error = nullptr;
            GIOStream *stream = g_dbus_address_get_stream_sync(address.c_str(), nullptr, nullptr, &error);
            if (stream == nullptr || !G_IS_SOCKET_CONNECTION(stream)) {
                fail(std::string("no socket to the bus: ") + (error != nullptr ? error->message : "?"));
            }
            const int fd = ::fcntl(g_socket_get_fd(g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream))),
                F_DUPFD_CLOEXEC,
                0);
            g_object_unref(stream);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            m_callers.push_back(Caller{fd, login + m_question.substr(0, 16), 0, 2});
        }
        // as many writers as an attacker's processes keep the bus daemon busy with
        constexpr std::size_t pumps = 4;
        for (std::size_t first = 0; first < pumps; ++first) {
            m_threads.emplace_back([this, first] {
                pump(first, pumps);
            });
        }
    }
    ~NoReplyFlood()
    {
        m_stop = true;
        for (std::thread &thread : m_threads) {
            thread.join();
        }
        for (const Caller &caller : m_callers) {
            ::close(caller.fd);
        }
    }
    NoReplyFlood(const NoReplyFlood &) = delete;
    NoReplyFlood &operator=(const NoReplyFlood &) = delete;

    /// The questions written whole so far.
    int answered() const { return m_sent; }
    int refused() const { return 0; }

private:
    struct Caller {
        int fd;
        // the login, then the question's first bytes under this caller's serial
        std::string head;
        std::size_t written;
        std::uint32_t serial;
    };

    // Writes for every `step`th caller from `first` on.
    void pump(std::size_t first, std::size_t step)
    {
        std::vector<Caller *> mine;
        for (std::size_t i = first; i < m_callers.size(); i += step) {
            mine.push_back(&m_callers[i]);
        }
        std::vector<pollfd> fds(mine.size());
        while (!m_stop) {
            for (std::size_t i = 0; i < mine.size(); ++i) {
                fds[i] = {mine[i]->fd, POLLOUT, 0};
            }
            if (::poll(fds.data(), fds.size(), 100) <= 0) {
                continue;
            }
            for (std::size_t i = 0; i < mine.size(); ++i) {
                if ((fds[i].revents & POLLOUT) != 0) {
                    write(*mine[i]);
                }
            }
        }
    }

    // Writes as much of the caller's current message as its socket takes, then starts the next.
    void write(Caller &caller)
    {
        while (true) {
            const bool inHead = caller.written < caller.head.size();
            const std::string_view rest = inHead
                ? std::string_view(caller.head).substr(caller.written)
                : std::string_view(m_question).substr(caller.written - caller.head.size() + 16);
            const ssize_t sent = ::send(caller.fd, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return;
            }
            caller.written += static_cast<std::size_t>(sent);
            if (!inHead && caller.written == caller.head.size() + m_question.size() - 16) {
                ++m_sent;
                // the next question: its fixed header with the next serial (bytes 8 to 11, little-endian)
                ++caller.serial;
                caller.head = m_question.substr(0, 16);
                for (int byte = 0; byte < 4; ++byte) {
                    caller.head[8 + byte] = static_cast<char>((caller.serial >> (8 * byte)) & 0xFF);
                }
                caller.written = 0;
            }
        }
    }

    std::string m_question;
    std::vector<Caller> m_callers;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
};

// The machine's load over the last minute.
double loadNow()
{
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

// What the bus daemon holds for the instance's connection, now and at most, in bytes: a flood's messages queued
// there wait ahead of every click.
std::pair<long long, long long> queuedForInstance(const std::string &address)
{
    GDBusConnection *bus = bench::busConnection(address);
    GVariant *reply = g_dbus_connection_call_sync(bus,
        "org.freedesktop.DBus",
        "/org/freedesktop/DBus",
        "org.freedesktop.DBus.Debug.Stats",
        "GetConnectionStats",
        g_variant_new("(s)", busName),
        G_VARIANT_TYPE("(a{sv})"),
        G_DBUS_CALL_FLAGS_NONE,
        -1,
        nullptr,
        nullptr);
    g_object_unref(bus);
    std::pair<long long, long long> queued{-1, -1};
    if (reply != nullptr) {
        GVariant *stats = g_variant_get_child_value(reply, 0);
        guint32 value = 0;
        if (g_variant_lookup(stats, "OutgoingBytes", "u", &value)) {
            queued.first = value;
        }
        if (g_variant_lookup(stats, "PeakOutgoingBytes", "u", &value)) {
            queued.second = value;
        }
        g_variant_unref(stats);
        g_variant_unref(reply);
    }
    return queued;
}

template<class Callers>
void clicksDuring(const Desktop &desktop, const char *name, int callers, int inFlight, const Callers &flood)
{
    const double loadBefore = loadNow();
    const char *busOnlySetting = std::getenv("BRANTLE_FLOOD_BUS_ONLY");
    const bool busOnly = busOnlySetting != nullptr && std::string_view(busOnlySetting) == "1";
    // every caller has had a call answered (as many answers as callers), or a minute went by
    const auto warm = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (flood.answered() < callers && std::chrono::steady_clock::now() < warm) {
        ::usleep(50000);
    }
    std::vector<double> answerMs;
    std::vector<double> openMs;
    std::vector<double> busMs;
    int answered = 0;
    int opened = 0;
    int openedWithinASecond = 0;
    const int before = flood.answered();
    const auto began = std::chrono::steady_clock::now();
    for (int click = 0; click < clicks; ++click) {
        const std::string link = std::string("https://click.example/") + name + "/" + std::to_string(click);
        // what the bus alone takes meanwhile: a connection of its own and one question, as a forwarder starts
        const long long asked = monotonicNs();
        GDBusConnection *bus = bench::busConnection(desktop.address());
        bench::nameHasOwner(bus, busName);
        busMs.push_back(static_cast<double>(monotonicNs() - asked) / 1e6);
        g_object_unref(bus);
        const long long begin = monotonicNs();
        const int status = busOnly
            ? finish(start({"env", "XDG_RUNTIME_DIR=" + desktop.elsewhere().string(), forwarder.string(), link}))
            : finish(start({forwarder.string(), link}));
        answerMs.push_back(static_cast<double>(monotonicNs() - begin) / 1e6);
        answered += status == 0 ? 1 : 0;
        const auto patience = std::chrono::steady_clock::now() + openPatience;
        std::optional<long long> at;
        while (status == 0 && !(at = desktop.openedAt(link)) && std::chrono::steady_clock::now() < patience) {
            ::usleep(5000);
        }
        if (at) {
            ++opened;
            openMs.push_back(static_cast<double>(*at - begin) / 1e6);
            openedWithinASecond += *at - begin <= 1000000000LL ? 1 : 0;
            std::printf(" %.0f/%.0f", answerMs.back(), openMs.back());
        } else {
            std::printf(" %.0f/-", answerMs.back());
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    const auto [queued, peak] = queuedForInstance(desktop.address());
    std::printf(" (each click's forwarder time and time until the browser had it, ms)\n%s, %d callers of %d calls at "
                "once: %d flood calls answered (sent, "
                "for those wanting no reply) in %.1f s of clicks, %d refused in all\n",
        name,
        callers,
        inFlight,
        flood.answered() - before,
        took.count(),
        flood.refused());
    std::printf("  load %.1f before, %.1f after; the bus held for the instance %lld bytes at the end, %lld at most\n",
        loadBefore,
        loadNow(),
        queued,
        peak);
    std::printf("  the instance's door: %s\n",
        !desktop.doorOpen() ? "none"
            : busOnly       ? "hidden from the forwarder (the bus only)"
                            : "open");
    std::printf("  clicks answered %d of %d, opened %d (within 1 s: %d)\n",
        answered,
        clicks,
        opened,
        openedWithinASecond);
    std::printf("  forwarder's time: p50 %.0f ms, p90 %.0f ms, max %.0f ms\n",
        percentile(answerMs, 50),
        percentile(answerMs, 90),
        percentile(answerMs, 100));
    std::printf("  until the browser had it: p50 %.0f ms, p90 %.0f ms, max %.0f ms\n",
        percentile(openMs, 50),
        percentile(openMs, 90),
        percentile(openMs, 100));
    std::printf("  the bus alone (connect and ask who owns the name): p50 %.0f ms, p90 %.0f ms, max %.0f ms\n",
        percentile(busMs, 50),
        percentile(busMs, 90),
        percentile(busMs, 100));
}

void BM_ClicksDuringFloods(benchmark::State &state)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int callers = countFrom("BRANTLE_FLOOD_CALLERS", 1000);
    const int largeCallers = countFrom("BRANTLE_FLOOD_LARGE_CALLERS", 300);
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const struct {
            const char *name;
            int callers;
            Flood::Kind kind;
            int inFlight = 1;
            bool noReply = false;
        } floods[] = {{"where-60k", callers, Flood::Kind::where},
            {"where-60k-no-reply", callers, Flood::Kind::where, 1, true},
            {"open-short", callers, Flood::Kind::open},
            {"open-short-4-each", std::max(1, callers / 4), Flood::Kind::open, 4},
            {"open-60k", largeCallers, Flood::Kind::largeOpen}};
        const char *only = std::getenv("BRANTLE_FLOOD");
        for (const auto &flood : floods) {
            if (only == nullptr || std::string_view(only) == flood.name) {
                const Desktop desktop;
                if (flood.noReply) {
                    clicksDuring(desktop, flood.name, flood.callers, 1, NoReplyFlood(desktop.address(), flood.callers));
                } else {
                    clicksDuring(desktop,
                        flood.name,
                        flood.callers,
                        flood.inFlight,
                        Flood(desktop.address(), flood.callers, flood.kind, flood.inFlight));
                }
            }
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(took.count());
    }
}

BENCHMARK(BM_ClicksDuringFloods)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
