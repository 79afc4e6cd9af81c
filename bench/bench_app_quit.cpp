// How long the instance takes to quit (`build/bench/bench_app_quit`), on a private session bus and a throw-away home
// with every web link going straight to the bench's fast browser: from SIGTERM, as a session that ends sends it, to
// the process gone (reaped by the bench, its parent), and to the bus name free. Two cases: the instance idle, and the
// instance told to quit 250 ms into a stream of clicks from 3 clients, each starting the forwarder for its next link
// every 20 ms (75 links in all), as the live test of links across a quit sends them. For the second, each round also
// prints the links delivered, missing and delivered twice, and the senders told their link was not taken. Each case
// runs without a display (offscreen) and on each display session installed: Xvfb, headless sway, kwin and mutter
// (one missing is skipped). Medians and maxima are printed at the end. Reported, never asserted. Needs dbus-daemon;
// the programs come from the build tree. BRANTLE_QUIT_ROUNDS sets the rounds of each case (10); the summary names the
// load average at the start and at the end.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BrantleCore/BrantleSettings.h"
#include "BuildPaths.h"
#include "bench/BenchBus.h"
#include "bench/BenchDesktop.h"
#include "bench/BenchSessions.h"

using namespace brantle;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{

using bench::fail;
using bench::finish;
using bench::forwarder;
using bench::start;

constexpr const char *busName = "org.gantrix.Bench.Quit";
constexpr int clients = 3;
constexpr int startsPerClient = 25;
constexpr auto apart = std::chrono::milliseconds(20);
constexpr auto quitAt = std::chrono::milliseconds(250);
// how long deliveries may stop coming before the rest count as missing
constexpr auto quietLimit = std::chrono::seconds(30);
// the moments of a window's first show a quit comes at, from the bus name taken (the window is built after it)
constexpr std::array<int, 5> showMoments{0, 50, 100, 200, 400};

const fs::path application = fs::path(BRANTLE_BUILD_DIR) / "Brantle" / "brantle-app";

// The display the instance of one case draws on: none (offscreen), or a display session, at which this process's
// environment (which the programs it starts inherit) points while it lives.
class OnDisplay
{
public:
    explicit OnDisplay(std::optional<bench::Session> kind)
    {
        if (kind) {
            m_session.emplace(*kind);
            if (m_session->missing().empty()) {
                m_session->use();
            }
        }
    }
    ~OnDisplay()
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("DISPLAY");
    }
    OnDisplay(const OnDisplay &) = delete;
    OnDisplay &operator=(const OnDisplay &) = delete;

    std::string missing() const { return m_session ? m_session->missing() : std::string(); }

private:
    std::optional<bench::DisplaySession> m_session;
};

// A case's display from its argument: -1 none, else a session.
std::optional<bench::Session> sessionOf(std::int64_t argument)
{
    return argument < 0 ? std::nullopt : std::optional(static_cast<bench::Session>(argument));
}

std::string displayName(std::optional<bench::Session> kind)
{
    return kind ? bench::sessionName(*kind) : "offscreen";
}

// Every round's figures in milliseconds, by name.
std::map<std::string, std::vector<double>> &samples()
{
    static std::map<std::string, std::vector<double>> all;
    return all;
}

// A moment's milliseconds, three wide: the figures print in their order.
std::string padded(int ms)
{
    std::string text = std::to_string(ms);
    return std::string(text.size() < 3 ? 3 - text.size() : 0, ' ') + text;
}

double msSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The throw-away desktop: a home, a private bus, the fast browser as the fallback for web links.
class Desktop
{
public:
    Desktop()
        : m_session("bench-quit", busName)
    {
        const fs::path applications = m_session.root() / "XDG_DATA_HOME" / "applications";
        bench::writeFastBrowser(applications, "org.example.Fast", "Fast Browser", deliveries());
        finish(start({"update-desktop-database", applications.string()}));
        writeSettings(true);
        m_bus = bench::busConnection(m_session.address());
    }

    ~Desktop()
    {
        endInstances();
        g_object_unref(m_bus);
    }
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    fs::path deliveries() const { return m_session.root() / "delivered.log"; }
    GDBusConnection *bus() const { return m_bus; }

    // No rules, web links to the fast browser; a start without links shows Settings, or the first-run window when
    // not `onboarded`.
    void writeSettings(bool onboarded) const
    {
        BrantleSettings settings;
        settings.rules.clear();
        settings.onboarded = onboarded;
        settings.fallbacks["web"] = Fallback{false, Target{"org.example.Fast", std::nullopt, false, false}};
        bench::writeSettings(m_session.root(), settings);
    }

    // The application started as the bench's child, once it owns its name.
    pid_t startApplication()
    {
        const pid_t instance = start({application.string()});
        if (bench::awaitOwner(m_bus, busName, std::chrono::seconds(30)) != instance) {
            fail("the application did not take its bus name");
        }
        // BRANTLE_QUIT_ATTACH is a command that takes the instance's process ID last (`perf record -k mono -g -o
        // /tmp/quit.perf -p`, `strace -f -tt -o /tmp/quit.trace -p`), for looking into a run by hand
        if (const char *attach = std::getenv("BRANTLE_QUIT_ATTACH")) {
            std::vector<std::string> command;
            std::istringstream words(attach);
            for (std::string word; words >> word;) {
                command.push_back(word);
            }
            command.push_back(std::to_string(instance));
            start(command);
            // the tool attaches before the round begins
            ::usleep(300000);
        }
        return instance;
    }

    // Ends whatever instance owns the name now (one a forwarder started detached), so the next round starts clean.
    void endInstances()
    {
        pid_t none = 0;
        bench::endInstance(m_bus, busName, none);
    }

    // How many times the fast browser got each link.
    std::map<std::string, int> delivered() const
    {
        std::map<std::string, int> found;
        std::ifstream in(deliveries());
        for (std::string line; std::getline(in, line);) {
            const auto space = line.find(' ');
            if (space != std::string::npos) {
                ++found[line.substr(space + 1)];
            }
        }
        return found;
    }

private:
    bench::PrivateSession m_session;
    GDBusConnection *m_bus = nullptr;
};

Desktop &desktop()
{
    static Desktop made;
    return made;
}

// What one quit took: to the process reaped, and to the name free (none when the name never went free: the next
// instance took it first).
struct Quit {
    double goneMs = 0;
    std::optional<double> nameFreeMs;
    // how it ended, as waitpid tells it
    int status = 0;
};

// Sends SIGTERM to `instance`, the bench's child, then calls `meanwhile` until it has been reaped. The process and its
// name are watched on threads of their own: the work meanwhile (starting forwarders on a loaded machine) would
// otherwise count in what the quit took.
template<class Work>
Quit quit(pid_t instance, Work meanwhile)
{
    const pid_t owner = instance;
    const auto signalled = Clock::now();
    ::kill(instance, SIGTERM);
    Quit took;
    std::atomic<bool> reaped{false};
    std::thread reaper([&] {
        while (::waitpid(instance, &took.status, 0) < 0 && errno == EINTR) { }
        took.goneMs = msSince(signalled);
        reaped = true;
    });
    std::thread namer([&] {
        // once the process is gone, the name is looked at once more
        for (bool last = false; !last;) {
            last = reaped;
            if (bench::ownerPid(desktop().bus(), busName) != owner) {
                took.nameFreeMs = msSince(signalled);
                return;
            }
            ::usleep(500);
        }
    });
    while (!reaped) {
        meanwhile();
        ::usleep(500);
    }
    reaper.join();
    namer.join();
    // an abort or a failing status is the quit's fault too, however soon it came
    if (!WIFEXITED(took.status) || WEXITSTATUS(took.status) != 0) {
        std::printf("  the instance did not end cleanly: %s %d\n",
            WIFSIGNALED(took.status) ? "signal" : "status",
            WIFSIGNALED(took.status) ? WTERMSIG(took.status) : WEXITSTATUS(took.status));
    }
    return took;
}

void record(benchmark::State &state, const std::string &name, const Quit &took)
{
    samples()[name + ": to the process gone"].push_back(took.goneMs);
    if (took.nameFreeMs) {
        samples()[name + ": to the name free"].push_back(*took.nameFreeMs);
    }
    state.SetIterationTime(took.goneMs / 1000.0);
}

void BM_QuitIdle(benchmark::State &state)
{
    const auto kind = sessionOf(state.range(0));
    const OnDisplay display(kind);
    if (!display.missing().empty()) {
        state.SkipWithError(display.missing().c_str());
        return;
    }
    for (auto _ : state) {
        const pid_t instance = desktop().startApplication();
        // idle as after a start: what it loads in the background is done
        ::usleep(300000);
        record(state, displayName(kind) + ", idle", quit(instance, [] {}));
        desktop().endInstances();
    }
}

// The forwarders of one round of clicks: started every 20 ms, reaped as they end. The links name their display and
// round: the fast browser's log holds every case's.
class Clicks
{
public:
    Clicks(std::string display, int round)
        : m_display(std::move(display))
        , m_round(round)
    {
    }

    // Starts the next clients' forwarders when their time has come; reaps those that ended.
    void step()
    {
        while (m_sent < clients * startsPerClient && Clock::now() >= m_next) {
            for (int client = 1; client <= clients; ++client, ++m_sent) {
                const std::string link = "https://quit.example/" + m_display + "/r" + std::to_string(m_round) + "/c"
                    + std::to_string(client) + "-" + std::to_string(m_sent / clients + 1);
                m_running[start({forwarder.string(), link})] = link;
                m_links.push_back(link);
            }
            m_next += apart;
        }
        for (auto it = m_running.begin(); it != m_running.end();) {
            int status = 0;
            if (::waitpid(it->first, &status, WNOHANG) == it->first) {
                m_refused += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
                it = m_running.erase(it);
            } else {
                ++it;
            }
        }
    }

    bool done() const { return m_sent == clients * startsPerClient && m_running.empty(); }
    const std::vector<std::string> &links() const { return m_links; }
    int refused() const { return m_refused; }

private:
    std::string m_display;
    int m_round;
    int m_sent = 0;
    int m_refused = 0;
    Clock::time_point m_next = Clock::now();
    std::map<pid_t, std::string> m_running;
    std::vector<std::string> m_links;
};

// Waits until every link was delivered, or deliveries stopped coming for a while; prints what came.
void reportDeliveries(const Clicks &clicks, const std::string &display, int round)
{
    std::size_t seen = 0;
    auto progress = Clock::now();
    std::map<std::string, int> found;
    for (;;) {
        found = desktop().delivered();
        const std::size_t got = std::count_if(clicks.links().begin(), clicks.links().end(), [&](const auto &link) {
            return found.count(link) > 0;
        });
        if (got == clicks.links().size() || Clock::now() - progress > quietLimit) {
            break;
        }
        if (got != seen) {
            seen = got;
            progress = Clock::now();
        }
        ::usleep(20000);
    }
    int delivered = 0;
    int twice = 0;
    for (const std::string &link : clicks.links()) {
        const auto hit = found.find(link);
        delivered += hit != found.end() ? 1 : 0;
        twice += hit != found.end() && hit->second > 1 ? 1 : 0;
    }
    std::printf("  %s round %d: %zu links, delivered %d, missing %zu, twice %d, senders told not taken %d\n",
        display.c_str(),
        round,
        clicks.links().size(),
        delivered,
        clicks.links().size() - static_cast<std::size_t>(delivered),
        twice,
        clicks.refused());
}

void BM_QuitWhileLinksCome(benchmark::State &state)
{
    const auto kind = sessionOf(state.range(0));
    const OnDisplay display(kind);
    if (!display.missing().empty()) {
        state.SkipWithError(display.missing().c_str());
        return;
    }
    int round = 0;
    for (auto _ : state) {
        ++round;
        const pid_t instance = desktop().startApplication();
        ::usleep(300000);
        Clicks clicks(displayName(kind), round);
        const auto began = Clock::now();
        while (Clock::now() - began < quitAt) {
            clicks.step();
            ::usleep(500);
        }
        record(state, displayName(kind) + ", while links come", quit(instance, [&clicks] {
            clicks.step();
        }));
        while (!clicks.done()) {
            clicks.step();
            ::usleep(1000);
        }
        reportDeliveries(clicks, displayName(kind), round);
        desktop().endInstances();
    }
}

// A quit during the first show of Settings (window 0) or of the first-run window (1), idle (links 0) or with clicks
// coming from the moment the name is taken (1); the rounds go through the moments in turn.
void BM_QuitAsAWindowFirstShows(benchmark::State &state)
{
    const auto kind = sessionOf(state.range(0));
    const bool firstRun = state.range(1) == 1;
    const bool links = state.range(2) == 1;
    const OnDisplay display(kind);
    if (!display.missing().empty()) {
        state.SkipWithError(display.missing().c_str());
        return;
    }
    const std::string window = firstRun ? "first run" : "Settings";
    int round = 0;
    for (auto _ : state) {
        const int moment = showMoments.at(static_cast<std::size_t>(round) % showMoments.size());
        ++round;
        desktop().writeSettings(!firstRun);
        const pid_t instance = desktop().startApplication();
        std::optional<Clicks> clicks;
        std::thread clicking;
        if (links) {
            // the clicks go on a thread of their own, so the quit comes at its moment however long a start takes
            clicks.emplace(displayName(kind) + "/" + (firstRun ? "first-run" : "settings"), round);
            clicking = std::thread([&clicks] {
                while (!clicks->done()) {
                    clicks->step();
                    ::usleep(500);
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(moment));
        const Quit took = quit(instance, [] {});
        samples()[displayName(kind) + ", " + window + " +" + padded(moment) + " ms" + (links ? ", links" : "")]
            .push_back(took.goneMs);
        state.SetIterationTime(took.goneMs / 1000.0);
        if (clicks) {
            clicking.join();
            reportDeliveries(*clicks, displayName(kind) + " " + window + " +" + padded(moment) + " ms", round);
        }
        desktop().endInstances();
    }
    desktop().writeSettings(true);
}

// Each case without a display, then on Xvfb, sway, kwin and mutter.
void everyDisplay(benchmark::internal::Benchmark *cases)
{
    cases->ArgName("display")->Iterations(bench::countFrom("BRANTLE_QUIT_ROUNDS", 10));
    for (const std::int64_t display : {-1, 0, 1, 2, 3}) {
        cases->Arg(display);
    }
}

// Each window, idle and with clicks, on each display, every moment of the show as many rounds as a case has.
void everyFirstShow(benchmark::internal::Benchmark *cases)
{
    const auto rounds = static_cast<benchmark::IterationCount>(bench::countFrom("BRANTLE_QUIT_ROUNDS", 10));
    cases->ArgNames({"display", "window", "links"})->Iterations(rounds * showMoments.size());
    for (const std::int64_t display : {-1, 0, 1, 2, 3}) {
        for (const std::int64_t window : {0, 1}) {
            for (const std::int64_t links : {0, 1}) {
                cases->Args({display, window, links});
            }
        }
    }
}

BENCHMARK(BM_QuitIdle)->Apply(everyDisplay)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuitWhileLinksCome)->Apply(everyDisplay)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuitAsAWindowFirstShows)->Apply(everyFirstShow)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // sway runs only as an ordinary user: started as root, the bench runs as one
    testsupport::runAsUnprivilegedUser(argc, argv);
    // each line as soon as it is known, also when the run is cut short
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    benchmark::Initialize(&argc, argv);
    desktop();
    // the quit's figures mean little without the load they were taken at
    double before = 0;
    ::getloadavg(&before, 1);
    benchmark::RunSpecifiedBenchmarks();
    double after = 0;
    ::getloadavg(&after, 1);
    std::printf(
        "\nbench_app_quit: SIGTERM to the instance, in ms (median, max of the rounds); load average %.1f at the "
        "start, %.1f at the end\n",
        before,
        after);
    for (const auto &[name, ms] : samples()) {
        std::printf("  %-44s median %7.1f  max %7.1f  (%zu rounds)\n",
            name.c_str(),
            bench::median(ms),
            *std::max_element(ms.begin(), ms.end()),
            ms.size());
    }
    benchmark::Shutdown();
}
