// Load on the running application, as a person runs it (`build/bench/bench_app_load`): on a private session bus
// and a throw-away home, 10,000 links handed over org.freedesktop.Application.Open by 8 parallel clients (one link
// per call, each on its own bus connection), then 1,000 through the forwarder `brantle` by 8 parallel clients, all
// decided by a rule to a fast compiled browser that writes down each link with the time it got it and ends. It prints,
// for each part: links delivered (must be all), missing, duplicates, refused calls, the call's and the delivery's
// latency percentiles, and the instance's resident memory (anonymous and file-backed) at start (as at login: no window
// open), after the links and idle again, with what the instance logged about failed hand-offs. BRANTLE_LOAD_LINKS and
// BRANTLE_LOAD_FORWARDED set smaller counts for a quick run. Reported, never asserted. Needs dbus-daemon; the programs
// are taken from the build tree.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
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
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BrantleCore/BrantleSettings.h"
#include "BuildPaths.h"
#include "bench/BenchBus.h"
#include "bench/BenchDesktop.h"

extern char **environ;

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

constexpr int clients = 8;

// The counts, 10,000 and 1,000 unless BRANTLE_LOAD_LINKS and BRANTLE_LOAD_FORWARDED say otherwise (a shorter run).
const int busLinks = countFrom("BRANTLE_LOAD_LINKS", 10000);
const int forwardedLinks = countFrom("BRANTLE_LOAD_FORWARDED", 1000);
constexpr const char *busName = "org.gantrix.Bench.Load";
constexpr const char *busPath = "/org/gantrix/Bench/Load";
// how long deliveries may stop coming before the rest count as missing
constexpr auto quietLimit = std::chrono::seconds(30);

const fs::path buildDir = BRANTLE_BUILD_DIR;
const fs::path application = buildDir / "Brantle" / "brantle-app";

std::string readText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Children of a process that have ended but were not reaped.
int zombiesOf(pid_t parent)
{
    int count = 0;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/proc", error)) {
        const std::string stat = readText(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size()) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        count += state == 'Z' && ppid == parent ? 1 : 0;
    }
    return count;
}

std::string percentiles(const std::vector<double> &ms)
{
    char text[160];
    std::snprintf(text,
        sizeof text,
        "p50 %.1f ms, p90 %.1f ms, p99 %.1f ms, max %.1f ms",
        percentile(ms, 50),
        percentile(ms, 90),
        percentile(ms, 99),
        percentile(ms, 100));
    return text;
}

// The throw-away desktop: a home, a private bus, the fast browser as the fallback for web links, the application.
class Desktop
{
public:
    Desktop()
        : m_session("bench-load", busName)
        , m_root(m_session.root())
        , m_address(m_session.address())
    {
        const fs::path applications = m_root / "XDG_DATA_HOME" / "applications";
        bench::writeFastBrowser(applications, "org.example.Fast", "Fast Browser", deliveries());
        finish(start({"update-desktop-database", applications.string()}));
        BrantleSettings settings;
        settings.rules.clear();
        // every link is decided by a rule, as most of a user's links are
        Rule rule;
        rule.hosts = {HostPattern("load.example", true)};
        rule.destination = Destination{Destination::Open{Target{"org.example.Fast", std::nullopt, false, false}}};
        settings.rules.push_back(rule);
        settings.fallbacks["web"] = Fallback{false, Target{"org.example.Fast", std::nullopt, false, false}};
        settings.onboarded = true;
        bench::writeSettings(m_root, settings);
    }

    ~Desktop()
    {
        if (m_instance > 0) {
            ::kill(m_instance, SIGTERM);
            finish(m_instance);
        }
    }
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    fs::path deliveries() const { return m_root / "delivered.log"; }
    fs::path instanceLog() const { return m_root / "instance.log"; }
    const std::string &address() const { return m_address; }
    pid_t instance() const { return m_instance; }

    void startApplication()
    {
        // started as the session starts it at login: idle in the tray, no window open
        ::setenv("DESKTOP_AUTOSTART_ID", "bench-load", 1);
        m_instance = start({application.string()}, nullptr, instanceLog().c_str());
        ::unsetenv("DESKTOP_AUTOSTART_ID");
        GDBusConnection *bus = connect();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!bench::nameHasOwner(bus, busName)) {
            if (std::chrono::steady_clock::now() > deadline) {
                fail("the application did not answer on the bus");
            }
            ::usleep(10000);
        }
        g_object_unref(bus);
    }

    GDBusConnection *connect() const { return bench::busConnection(m_address); }

private:
    bench::PrivateSession m_session;
    fs::path m_root;
    std::string m_address;
    pid_t m_instance = 0;
};

// What the clients did: the time each link was sent, each call's duration, the calls refused.
struct Sent {
    std::map<std::string, long long> at;
    std::vector<double> callMs;
    std::vector<std::string> refusals;
    std::mutex lock;

    void record(const std::string &link, long long begin, long long end, const std::string &refusal)
    {
        const std::lock_guard<std::mutex> hold(lock);
        at[link] = begin;
        callMs.push_back(static_cast<double>(end - begin) / 1e6);
        if (!refusal.empty()) {
            refusals.push_back(link + ": " + refusal);
        }
    }
};

std::string linkOf(const char *part, int i)
{
    // each link once: the same link again within seconds would count as bounced back
    return std::string("https://load.example/") + part + "/" + std::to_string(i);
}

void sendOverTheBus(const Desktop &desktop, Sent &sent)
{
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&] {
            GDBusConnection *bus = desktop.connect();
            for (int i = next++; i < busLinks; i = next++) {
                const std::string link = linkOf("bus", i);
                const char *uris[] = {link.c_str(), nullptr};
                GVariantBuilder data;
                g_variant_builder_init(&data, G_VARIANT_TYPE("a{sv}"));
                const long long begin = monotonicNs();
                GError *error = nullptr;
                GVariant *reply = g_dbus_connection_call_sync(bus,
                    busName,
                    busPath,
                    "org.freedesktop.Application",
                    "Open",
                    g_variant_new("(^asa{sv})", uris, &data),
                    nullptr,
                    G_DBUS_CALL_FLAGS_NONE,
                    60000,
                    nullptr,
                    &error);
                const long long end = monotonicNs();
                std::string refusal;
                if (reply == nullptr) {
                    refusal = error != nullptr ? error->message : "no reply";
                    g_clear_error(&error);
                } else {
                    g_variant_unref(reply);
                }
                sent.record(link, begin, end, refusal);
            }
            g_object_unref(bus);
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
}

void sendThroughTheForwarder(Sent &sent)
{
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&] {
            for (int i = next++; i < forwardedLinks; i = next++) {
                const std::string link = linkOf("forwarded", i);
                const long long begin = monotonicNs();
                const int status = finish(start({forwarder.string(), link}));
                sent.record(link, begin, monotonicNs(), status == 0 ? "" : "exit status " + std::to_string(status));
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
}

// Each delivered link with the times it was delivered (nanoseconds).
std::map<std::string, std::vector<long long>> delivered(const Desktop &desktop)
{
    std::map<std::string, std::vector<long long>> found;
    std::istringstream lines(readText(desktop.deliveries()));
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        if (space != std::string::npos) {
            found[line.substr(space + 1)].push_back(std::atoll(line.substr(0, space).c_str()));
        }
    }
    return found;
}

// Waits until every link sent was delivered, or deliveries stopped coming for a while.
void awaitDeliveries(const Desktop &desktop, std::size_t expected)
{
    std::size_t seen = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - lastProgress < quietLimit) {
        const std::size_t now = delivered(desktop).size();
        if (now >= expected) {
            return;
        }
        if (now != seen) {
            seen = now;
            lastProgress = std::chrono::steady_clock::now();
        }
        ::usleep(200000);
    }
}

void report(const char *part, const Desktop &desktop, Sent &sent, double seconds)
{
    const auto found = delivered(desktop);
    int got = 0;
    int duplicates = 0;
    std::vector<double> deliveryMs;
    std::vector<std::string> missing;
    for (const auto &[link, begin] : sent.at) {
        const auto hit = found.find(link);
        if (hit == found.end()) {
            missing.push_back(link);
            continue;
        }
        ++got;
        duplicates += static_cast<int>(hit->second.size()) - 1;
        deliveryMs.push_back(static_cast<double>(hit->second.front() - begin) / 1e6);
    }
    std::printf("\n%s: %zu links sent by %d clients in %.1f s (%.0f links/s)\n",
        part,
        sent.at.size(),
        clients,
        seconds,
        static_cast<double>(sent.at.size()) / seconds);
    std::printf("  delivered %d of %zu, missing %zu, duplicates %d, refused calls %zu\n",
        got,
        sent.at.size(),
        missing.size(),
        duplicates,
        sent.refusals.size());
    std::printf("  call (until the sender has its answer): %s\n", percentiles(sent.callMs).c_str());
    std::printf("  delivery (sent until the browser has it): %s\n", percentiles(deliveryMs).c_str());
    for (std::size_t i = 0; i < std::min<std::size_t>(missing.size(), 5); ++i) {
        std::printf("  missing: %s\n", missing[i].c_str());
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(sent.refusals.size(), 5); ++i) {
        std::printf("  refused: %s\n", sent.refusals[i].c_str());
    }
}

// Prints the instance's resident memory and unreaped children; its resident memory in KiB.
long instanceState(const char *when, const Desktop &desktop)
{
    const long resident = bench::statusKiB(desktop.instance(), "VmRSS");
    // anonymous: the heap and what the program allocated; file: the libraries and fonts mapped in
    std::printf("  instance %s: resident %ld KiB (anonymous %ld, files %ld), unreaped children %d\n",
        when,
        resident,
        bench::statusKiB(desktop.instance(), "RssAnon"),
        bench::statusKiB(desktop.instance(), "RssFile"),
        zombiesOf(desktop.instance()));
    return resident;
}

void BM_LoadOnTheInstance(benchmark::State &state)
{
    // each line as soon as it is known, also when the run is cut short
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (auto _ : state) {
        Desktop desktop;
        desktop.startApplication();
        ::usleep(500000);
        std::printf("\nbench_app_load: %d links over the bus, %d through the forwarder, %d clients\n",
            busLinks,
            forwardedLinks,
            clients);
        state.counters["idle_rss_start_MiB"] = static_cast<double>(instanceState("at start", desktop)) / 1024.0;

        Sent overBus;
        auto begin = std::chrono::steady_clock::now();
        sendOverTheBus(desktop, overBus);
        awaitDeliveries(desktop, overBus.at.size());
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        report("over the bus", desktop, overBus, took.count());
        instanceState("after", desktop);
        // idle again: what the links left held
        ::usleep(500000);
        state.counters["idle_rss_after_bus_links_MiB"] =
            static_cast<double>(instanceState("idle after the links", desktop)) / 1024.0;

        Sent forwarded;
        begin = std::chrono::steady_clock::now();
        sendThroughTheForwarder(forwarded);
        awaitDeliveries(desktop, overBus.at.size() + forwarded.at.size());
        took = std::chrono::steady_clock::now() - begin;
        report("through the forwarder", desktop, forwarded, took.count());
        instanceState("after", desktop);

        // what the instance said about hand-offs that went wrong
        std::istringstream log(readText(desktop.instanceLog()));
        int failures = 0;
        std::string first;
        for (std::string line; std::getline(log, line);) {
            if (line.find("failed") != std::string::npos || line.find("error") != std::string::npos) {
                first = failures++ == 0 ? line : first;
            }
        }
        std::printf("  instance log: %d lines about failures%s%s\n",
            failures,
            failures > 0 ? "; first: " : "",
            first.c_str());
        state.SetIterationTime(took.count());
    }
}

BENCHMARK(BM_LoadOnTheInstance)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
