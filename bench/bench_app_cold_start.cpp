// The first click with no instance running (`build/bench/bench_app_cold_start`): the forwarder `brantle` started
// with a link, starting the application detached, on an Xvfb server and a private session bus of its own, page cache
// warm (the first run of each case is not counted). Two ends are timed:
// - to the picker mapped: a separate X client sees the MapNotify of the window named "Brantle Picker";
// - to the rule's browser started: the bench's fast browser writes the time it started, seen through inotify.
// Each in two homes: (a) two fake browsers; (b) the same plus Chromium and Firefox ESR entries (fast browsers too)
// with data folders of a real user's size: a Chromium "Local State" listing several profiles with a Preferences file
// each, a Firefox profiles.ini with profiles and their prefs.js. Wall time from the forwarder's start, and the
// instance's own CPU time at that moment (the forwarder starts it detached: it is found as the bus name's owner),
// which load on the machine disturbs less. Medians are printed at the end. Reported, never asserted. Needs Xvfb and
// dbus-daemon.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "BrantleCore/BrantleSettings.h"
#include "BuildPaths.h"
#include "Platform/tests/x11/MapWatch.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "bench/BenchBus.h"
#include "bench/BenchDesktop.h"

using namespace brantle;
namespace fs = std::filesystem;

namespace
{

using bench::fail;
using bench::finish;
using bench::forwarder;
using bench::median;
using bench::monotonicNs;
using bench::start;
using bench::writeText;

constexpr const char *busName = "org.gantrix.Bench.ColdStart";
constexpr auto patience = std::chrono::seconds(20);

// CPU time the process has used so far, in milliseconds (its threads together).
double cpuMs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long onCpu = 0;
    in >> onCpu;
    return static_cast<double>(onCpu) / 1e6;
}

// A JSON text of about `bytes` characters: what a browser keeps beside the fields a reader looks at.
std::string filler(std::size_t bytes, unsigned seed)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::mt19937 random(seed);
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes) {
        text.push_back(alphabet[random() % (sizeof alphabet - 1)]);
    }
    return text;
}

// Chromium's data folder of a user with `count` profiles: "Local State" (about 120 KB, most of it the variations
// seed and per-profile state) and a Preferences file of about 250 KB in each profile folder.
void writeChromium(const fs::path &folder, int count)
{
    nlohmann::json cache = nlohmann::json::object();
    std::vector<std::string> order;
    for (int i = 0; i < count; ++i) {
        const std::string dir = i == 0 ? "Default" : "Profile " + std::to_string(i);
        order.push_back(dir);
        cache[dir] = {{"name", "Person " + std::to_string(i + 1)},
            {"active_time", 1.7e9 + i},
            {"avatar_icon", "chrome://theme/IDR_PROFILE_AVATAR_" + std::to_string(26 + i)},
            {"background_apps", false},
            {"gaia_name", "Person"},
            {"is_using_default_avatar", true},
            {"is_using_default_name", i == 0},
            {"managed_user_id", ""},
            {"metrics_bucket_index", i + 1},
            {"user_name", "person" + std::to_string(i) + "@example.com"},
            {"hosted_domain", "example.com"}};
        nlohmann::json preferences = {{"profile", {{"name", "Person " + std::to_string(i + 1)}}},
            {"extensions", {{"settings", {{"blob", filler(200000, 10 + static_cast<unsigned>(i))}}}}},
            {"browser", {{"window_placement", {{"left", 10}, {"top", 10}}}}},
            {"sync", {{"data", filler(50000, 100 + static_cast<unsigned>(i))}}}};
        writeText(folder / dir / "Preferences", preferences.dump());
    }
    const nlohmann::json localState = {{"profile",
                                           {{"info_cache", cache},
                                               {"last_used", "Default"},
                                               {"last_active_profiles", order},
                                               {"profiles_order", order}}},
        {"variations_compressed_seed", filler(90000, 1)},
        {"variations_seed_signature", filler(100, 2)},
        {"browser", {{"enabled_labs_experiments", nlohmann::json::array()}}},
        {"user_experience_metrics", {{"stability", {{"stats_version", 5}}}}}};
    writeText(folder / "Local State", localState.dump());
}

// Firefox's data folder with `count` profiles in profiles.ini, each folder with a prefs.js of about 40 KB.
void writeFirefox(const fs::path &folder, int count)
{
    std::string ini = "[Install3B6073811A6ABF12]\nDefault=abcd0000.default-esr\nLocked=1\n\n";
    for (int i = 0; i < count; ++i) {
        const std::string dir =
            "abcd000" + std::to_string(i) + (i == 0 ? ".default-esr" : ".profile" + std::to_string(i));
        ini += "[Profile" + std::to_string(i)
            + "]\nName=" + (i == 0 ? std::string("default-esr") : "work " + std::to_string(i))
            + "\nIsRelative=1\nPath=" + dir + (i == 0 ? "\nDefault=1" : "") + "\n\n";
        std::string prefs = "// Mozilla User Preferences\n";
        for (int line = 0; prefs.size() < 40000; ++line) {
            prefs += "user_pref(\"some.pref.name" + std::to_string(line) + "\", \""
                + filler(40, static_cast<unsigned>(line)) + "\");\n";
        }
        writeText(folder / dir / "prefs.js", prefs);
        writeText(folder / dir / "times.json", "{\"created\":1700000000000,\"firstUse\":null}");
    }
    ini += "[General]\nStartWithLastProfile=1\nVersion=2\n";
    writeText(folder / "profiles.ini", ini);
}

enum class Home {
    fakeBrowsers,
    realSizedProfiles
};
enum class End {
    picker,
    ruleBrowser
};

BrantleSettings settingsFor()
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

// The throw-away desktop: an X server, a home, a private bus; no instance between runs.
class Desktop
{
public:
    explicit Desktop(Home home)
        : m_session(home == Home::fakeBrowsers ? "bench-cold-fake" : "bench-cold-profiles", busName)
        , m_root(m_session.root())
    {
        if (!m_x.running()) {
            fail("no X server: " + m_x.failure());
        }
        ::setenv("DISPLAY", m_x.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        bench::shareMachineData(m_root);

        const fs::path applications = m_root / "XDG_DATA_HOME" / "applications";
        const auto browser = [&](const std::string &id, const std::string &name) {
            bench::writeFastBrowser(applications, id, name, started());
        };
        browser("org.example.Fast", "Fast Browser");
        browser("org.example.Quiet", "Quiet Browser");
        if (home == Home::realSizedProfiles) {
            browser("chromium", "Chromium");
            browser("firefox-esr", "Firefox ESR");
            writeChromium(m_root / "HOME" / ".config" / "chromium", 5);
            writeFirefox(m_root / "HOME" / ".mozilla" / "firefox", 3);
        }
        finish(start({"update-desktop-database", applications.string()}));
        bench::writeSettings(m_root, settingsFor());

        m_picker.emplace("Brantle Picker", m_x.display());
        if (m_picker->broken()) {
            fail("no X connection");
        }

        m_bus = bench::busConnection(m_session.address());
        m_inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    }

    ~Desktop()
    {
        stopInstance();
        ::close(m_inotify);
        g_object_unref(m_bus);
    }
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    // Where the fast browser writes "<CLOCK_MONOTONIC ns> <link>".
    fs::path started() const { return m_root / "started.log"; }

    struct Run {
        double wallMs = 0;
        double cpuMs = 0;
    };

    // One cold click to `end`; none when it did not get there.
    std::optional<Run> click(End end)
    {
        static int counter = 0;
        const std::string link = std::string("https://") + (end == End::picker ? "elsewhere" : "rule")
            + ".example/page?id=" + std::to_string(++counter);
        writeText(started(), "");
        const int watch = inotify_add_watch(m_inotify, started().c_str(), IN_MODIFY);
        m_picker->forget();
        const long long clicked = monotonicNs();
        m_instance = start({forwarder.string(), link});
        std::optional<long long> reached =
            end == End::picker ? pickerMapped() : bench::browserStarted(m_inotify, started(), link, patience);
        std::optional<Run> run;
        if (reached) {
            // the instance the forwarder started detached, by the bus's account
            const std::optional<pid_t> instance = bench::awaitOwner(m_bus, busName, patience);
            run = Run{static_cast<double>(*reached - clicked) / 1e6, instance ? cpuMs(*instance) : 0.0};
        }
        inotify_rm_watch(m_inotify, watch);
        stopInstance();
        return run;
    }

private:
    std::optional<long long> pickerMapped()
    {
        if (!m_picker->waitMapped(patience)) {
            if (m_picker->broken()) {
                fail("the X connection broke");
            }
            return std::nullopt;
        }
        return std::chrono::duration_cast<std::chrono::nanoseconds>(m_picker->mappedAt()->time_since_epoch()).count();
    }

    // Ends the instance; the next click starts cold.
    void stopInstance() { bench::endInstance(m_bus, busName, m_instance); }

    testsupport::XvfbSession m_x;
    bench::PrivateSession m_session;
    fs::path m_root;
    std::optional<testsupport::MapWatch> m_picker;
    GDBusConnection *m_bus = nullptr;
    int m_inotify = -1;
    pid_t m_instance = 0;
};

std::map<std::string, std::vector<Desktop::Run>> &samples()
{
    static std::map<std::string, std::vector<Desktop::Run>> all;
    return all;
}

std::string caseName(Home home, End end)
{
    return std::string(end == End::picker ? "to the picker mapped" : "to the rule's browser started")
        + (home == Home::fakeBrowsers ? ", two fake browsers" : ", real-sized Chromium and Firefox profiles");
}

void BM_ColdClick(benchmark::State &state)
{
    const auto home = static_cast<Home>(state.range(0));
    const auto end = static_cast<End>(state.range(1));
    Desktop desktop(home);
    // the first run warms the page cache and the desktop database
    if (!desktop.click(end)) {
        state.SkipWithError("the first click did not arrive");
        return;
    }
    auto &runs = samples()[caseName(home, end)];
    for (auto _ : state) {
        const std::optional<Desktop::Run> run = desktop.click(end);
        if (!run) {
            state.SkipWithError("the click did not arrive");
            break;
        }
        state.SetIterationTime(run->wallMs / 1000.0);
        runs.push_back(*run);
    }
    state.counters["cpu_ms"] = runs.empty() ? 0.0 : runs.back().cpuMs;
}

} // namespace

BENCHMARK(BM_ColdClick)
    ->ArgsProduct({{static_cast<int>(Home::fakeBrowsers), static_cast<int>(Home::realSizedProfiles)},
        {static_cast<int>(End::picker), static_cast<int>(End::ruleBrowser)}})
    ->ArgNames({"home", "end"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double load[3] = {0, 0, 0};
    ::getloadavg(load, 3);
    std::printf("\ncold first click, medians (load average now %.1f %.1f %.1f):\n", load[0], load[1], load[2]);
    for (const auto &[name, runs] : samples()) {
        std::vector<double> wall;
        std::vector<double> cpu;
        for (const Desktop::Run &run : runs) {
            wall.push_back(run.wallMs);
            cpu.push_back(run.cpuMs);
        }
        std::printf("  %s: %.1f ms wall, %.1f ms CPU of the instance (%zu runs)\n",
            name.c_str(),
            median(wall),
            median(cpu),
            runs.size());
    }
    return 0;
}
