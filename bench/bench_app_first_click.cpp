// The first click in a fresh home against a later one (`build/bench/bench_app_first_click`): each run makes a new home
// (empty caches: no fontconfig, icon or GIO cache, no store folders; only the settings file with one rule and two
// fast browsers' desktop entries) and a private session bus, clicks a link with no instance running (the forwarder
// `brantle` starts the application detached), ends the instance, and clicks again in the same home. Two ends are timed
// from the forwarder's start: the picker mapped, and the rule's browser started (the bench's fast browser writes when
// it started). Five sessions: Xvfb (the picker's MapNotify seen by a second X client), headless sway, kwin and mutter
// (the instance's own Wayland traffic, WAYLAND_DEBUG, tells when the picker's surface got its first buffer), and kwin
// with four other clients redrawing all the time. A session whose compositor is not installed is skipped. Run as root,
// the program becomes an unprivileged user, as the Wayland tests do. BRANTLE_FIRST_CLICK_RUNS sets the runs per case
// (7). Medians are printed at the end. Reported, never asserted.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "BrantleCore/BrantleSettings.h"
#include "BuildPaths.h"
#include "Platform/tests/x11/MapWatch.h"
#include "bench/BenchBus.h"
#include "bench/BenchDesktop.h"
#include "bench/BenchSessions.h"
#include "bench/WaylandPickerWatch.h"

using namespace brantle;
namespace fs = std::filesystem;

namespace
{

using bench::fail;
using bench::finish;
using bench::forwarder;
using bench::median;
using bench::monotonicNs;
using bench::writeText;

constexpr const char *busName = "org.gantrix.Bench.FirstClick";
constexpr auto patience = std::chrono::seconds(30);
constexpr int busyClients = 4;

const fs::path busyClient = fs::path(BRANTLE_BUILD_DIR) / "bench" / "busy_client";

enum class Kind {
    xvfb,
    sway,
    kwin,
    kwinBusy,
    mutter
};
enum class End {
    picker,
    ruleBrowser
};

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::xvfb:
        return "Xvfb";
    case Kind::sway:
        return "sway";
    case Kind::kwin:
        return "kwin";
    case Kind::kwinBusy:
        return "kwin, 4 clients redrawing";
    case Kind::mutter:
        return "mutter";
    }
    return "?";
}

// The display server of one case, with the busy clients when asked; it outlives the homes made on it.
class Display
{
public:
    explicit Display(Kind kind)
        : m_session(sessionOf(kind))
    {
        if (!missing().empty()) {
            return;
        }
        if (kind == Kind::kwinBusy) {
            use();
            for (int i = 0; i < busyClients; ++i) {
                m_busy.push_back(bench::start({busyClient.string()}));
            }
            // they are drawing before the first click
            ::usleep(1500 * 1000);
        }
    }

    ~Display()
    {
        for (const pid_t pid : m_busy) {
            ::kill(pid, SIGTERM);
            finish(pid);
        }
    }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    /// Why the session cannot run here (its server is not installed); empty when it runs.
    const std::string &missing() const { return m_session.missing(); }
    bool wayland() const { return m_session.wayland(); }
    const std::string &x11() const { return m_session.x11(); }
    // Points this process's environment (which the programs it starts inherit) at the display.
    void use() const { m_session.use(); }

private:
    static bench::Session sessionOf(Kind kind)
    {
        switch (kind) {
        case Kind::xvfb:
            return bench::Session::xvfb;
        case Kind::sway:
            return bench::Session::sway;
        case Kind::kwin:
        case Kind::kwinBusy:
            return bench::Session::kwin;
        case Kind::mutter:
            return bench::Session::mutter;
        }
        return bench::Session::xvfb;
    }

    bench::DisplaySession m_session;
    std::vector<pid_t> m_busy;
};

BrantleSettings settingsWithRule()
{
    BrantleSettings settings;
    settings.rules.clear();
    Rule rule;
    rule.hosts = {HostPattern("rule.example", true)};
    rule.destination = Destination{Destination::Open{Target{"org.example.Fast", std::nullopt, false, false}}};
    settings.rules.push_back(rule);
    // any other web link asks
    settings.fallbacks["web"] = Fallback{true, std::nullopt};
    settings.onboarded = true;
    return settings;
}

// The forwarder's command line for `link`, behind BRANTLE_FIRST_CLICK_WRAP's words when set (`strace -f -tt -o
// /tmp/trace`, `perf record -g -o /tmp/perf.data`), for looking into a run by hand.
std::vector<std::string> clickCommand(const std::string &link)
{
    std::vector<std::string> command;
    if (const char *wrap = std::getenv("BRANTLE_FIRST_CLICK_WRAP")) {
        std::istringstream words(wrap);
        for (std::string word; words >> word;) {
            command.push_back(word);
        }
    }
    command.push_back(forwarder.string());
    command.push_back(link);
    return command;
}

// A new home on `display`: what an installed Brantle and two browsers leave in it, nothing any program made at run
// time; a private bus of its own.
class Home
{
public:
    explicit Home(const Display &display)
        : m_session("bench-first-click", busName)
        , m_display(display)
    {
        display.use();
        const fs::path root = m_session.root();
        bench::shareMachineData(root);
        const fs::path applications = root / "XDG_DATA_HOME" / "applications";
        for (const auto &[id, name] : {std::pair{"org.example.Fast", "Fast Browser"}, {"org.example.Quiet", "Quiet"}}) {
            bench::writeFastBrowser(applications, id, name, started());
        }
        finish(bench::start({"update-desktop-database", applications.string()}));
        bench::writeSettings(root, settingsWithRule());
        if (!display.wayland()) {
            m_picker.emplace("Brantle Picker", display.x11());
        }
        m_bus = bench::busConnection(m_session.address());
        m_inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    }

    ~Home()
    {
        stopInstance();
        ::close(m_inotify);
        g_object_unref(m_bus);
    }
    Home(const Home &) = delete;
    Home &operator=(const Home &) = delete;

    fs::path started() const { return m_session.root() / "started.log"; }

    // One cold click to `end`, in milliseconds from the forwarder's start; none when it did not get there.
    std::optional<double> click(End end)
    {
        static int counter = 0;
        const std::string link = std::string("https://") + (end == End::picker ? "elsewhere" : "rule")
            + ".example/page?id=" + std::to_string(++counter);
        writeText(started(), "");
        const int watch = inotify_add_watch(m_inotify, started().c_str(), IN_MODIFY);
        std::optional<long long> reached;
        const long long clicked = monotonicNs();
        if (end == End::ruleBrowser) {
            m_instance = bench::start(clickCommand(link));
            reached = bench::browserStarted(m_inotify, started(), link, patience);
        } else if (m_picker) {
            m_picker->forget();
            m_instance = bench::start(clickCommand(link));
            if (m_picker->waitMapped(patience)) {
                reached = std::chrono::duration_cast<std::chrono::nanoseconds>(m_picker->mappedAt()->time_since_epoch())
                              .count();
            }
        } else {
            // the instance tells its own Wayland requests on its errors, which go to its background log
            ::setenv("WAYLAND_DEBUG", "client", 1);
            const int errors = bench::freshLog(m_session.backgroundLog());
            m_instance = bench::start(clickCommand(link));
            ::unsetenv("WAYLAND_DEBUG");
            bench::WaylandPickerWatch watch(errors, "Brantle Picker");
            reached = watch.waitFirstFrame(patience);
        }
        inotify_rm_watch(m_inotify, watch);
        stopInstance();
        if (!reached) {
            return std::nullopt;
        }
        return static_cast<double>(*reached - clicked) / 1e6;
    }

private:
    // Ends the instance; the next click starts cold.
    void stopInstance() { bench::endInstance(m_bus, busName, m_instance); }

    bench::PrivateSession m_session;
    const Display &m_display;
    std::optional<testsupport::MapWatch> m_picker;
    GDBusConnection *m_bus = nullptr;
    int m_inotify = -1;
    pid_t m_instance = 0;
};

std::map<std::string, std::vector<double>> &samples()
{
    static std::map<std::string, std::vector<double>> all;
    return all;
}

int runsPerCase()
{
    const char *asked = std::getenv("BRANTLE_FIRST_CLICK_RUNS");
    const int runs = asked != nullptr ? std::atoi(asked) : 0;
    return runs > 0 ? runs : 7;
}

void BM_FirstClick(benchmark::State &state)
{
    const auto kind = static_cast<Kind>(state.range(0));
    const auto end = static_cast<End>(state.range(1));
    const std::string name =
        std::string(kindName(kind)) + ", to the " + (end == End::picker ? "picker mapped" : "rule's browser started");
    Display display(kind);
    if (!display.missing().empty()) {
        state.SkipWithError(display.missing().c_str());
        return;
    }
    {
        // the page cache and the machine's own caches warmed by a home of its own, not counted
        Home warm(display);
        if (!warm.click(end)) {
            state.SkipWithError("the first click did not arrive");
            return;
        }
    }
    for (auto _ : state) {
        Home home(display);
        const std::optional<double> fresh = home.click(end);
        const std::optional<double> later = fresh ? home.click(end) : std::nullopt;
        if (!fresh || !later) {
            state.SkipWithError("a click did not arrive");
            break;
        }
        state.SetIterationTime(*fresh / 1000.0);
        samples()[name + ", fresh home"].push_back(*fresh);
        samples()[name + ", later click"].push_back(*later);
    }
}

} // namespace

int main(int argc, char **argv)
{
    testsupport::runAsUnprivilegedUser(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RegisterBenchmark("BM_FirstClick", BM_FirstClick)
        ->ArgsProduct({{static_cast<int>(Kind::xvfb),
                           static_cast<int>(Kind::sway),
                           static_cast<int>(Kind::kwin),
                           static_cast<int>(Kind::kwinBusy),
                           static_cast<int>(Kind::mutter)},
            {static_cast<int>(End::picker), static_cast<int>(End::ruleBrowser)}})
        ->ArgNames({"session", "end"})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(runsPerCase());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double load[3] = {0, 0, 0};
    ::getloadavg(load, 3);
    std::printf("\nfirst click, medians in ms (load average now %.1f %.1f %.1f):\n", load[0], load[1], load[2]);
    for (const auto &[name, runs] : samples()) {
        std::printf("  %s: %.1f (%zu runs)\n", name.c_str(), median(runs), runs.size());
    }
    return 0;
}
