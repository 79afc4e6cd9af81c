// The CPU an idle window costs (`build/bench/bench_app_idle_first_run`): on an Xvfb server and under headless sway,
// kwin and mutter (a session whose server is not installed is skipped), with a private session bus and a throw-away
// home, `brantle-app` is started bare: (a) in a new home, so the first-run window shows on its first page with its
// marching dashes; (b) in a home that has been through the first run, so Settings shows. Once the instance owns its
// bus name and the window had time to appear (on X11 it is seen mapped), nothing is done for a while and the
// instance's CPU time over BRANTLE_IDLE_CPU_SECONDS (10) is read from /proc, all its threads together and its main
// thread alone, with how often they woke (their voluntary context switches). Each case in a new instance,
// BRANTLE_IDLE_CPU_RUNS times (3); medians printed at the end, as per cent of one core. Run as root, the program
// becomes an unprivileged user, as the Wayland tests do. Reported, never asserted.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/Words.h"
#include "BuildPaths.h"
#include "Platform/tests/x11/MapWatch.h"
#include "bench/BenchBus.h"
#include "bench/BenchDesktop.h"
#include "bench/BenchSessions.h"

using namespace brantle;
namespace fs = std::filesystem;

namespace
{

using bench::finish;
using bench::median;

constexpr const char *busName = "org.gantrix.Bench.IdleCpu";
constexpr auto patience = std::chrono::seconds(30);
// the window's first frames, the profiles' first read and the first status checks are over by then
constexpr auto settle = std::chrono::seconds(3);

const fs::path application = fs::path(BRANTLE_BUILD_DIR) / "Brantle" / "brantle-app";

enum class Case {
    firstRun,
    settings
};

struct Figures {
    double percent = 0;
    double mainPercent = 0;
    double wakeupsPerSecond = 0;
    double mainWakeupsPerSecond = 0;
};

// CPU time used so far, in nanoseconds, and voluntary context switches (how often it went to sleep and was woken),
// of one thread (`/proc/PID/task/TID`) or of all of a process's threads (`/proc/PID`).
struct Usage {
    double cpuNs = 0;
    long woken = 0;
};

Usage threadUsage(const fs::path &task)
{
    Usage usage;
    std::ifstream(task / "schedstat") >> usage.cpuNs;
    std::ifstream status(task / "status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("voluntary_ctxt_switches:")) {
            usage.woken = std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
        }
    }
    return usage;
}

// The process's own files count its main thread only: its Qt, Wayland and bus threads are added up from its tasks.
Usage processUsage(pid_t pid)
{
    Usage all;
    std::error_code error;
    for (const fs::directory_entry &task :
        fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
        const Usage one = threadUsage(task.path());
        all.cpuNs += one.cpuNs;
        all.woken += one.woken;
    }
    return all;
}

int envNumber(const char *name, int fallback)
{
    const char *asked = std::getenv(name);
    const int value = asked != nullptr ? std::atoi(asked) : 0;
    return value > 0 ? value : fallback;
}

// One instance in a new home with the case's window shown; its idle figures.
std::optional<Figures> measure(const bench::DisplaySession &display, Case which)
{
    bench::PrivateSession session("bench-idle-cpu", busName);
    display.use();
    const fs::path root = session.root();
    bench::shareMachineData(root);
    const fs::path applications = root / "XDG_DATA_HOME" / "applications";
    for (const char *id : {"org.example.Fast", "org.example.Quiet"}) {
        bench::writeFastBrowser(applications, id, id, root / "started.log");
    }
    finish(bench::start({"update-desktop-database", applications.string()}));
    if (which == Case::settings) {
        BrantleSettings settings;
        settings.onboarded = true;
        bench::writeSettings(root, settings);
    }
    GDBusConnection *bus = bench::busConnection(session.address());
    const std::string title = which == Case::settings ? Words::settings() : std::string("Brantle");
    std::optional<testsupport::MapWatch> mapped;
    if (!display.wayland()) {
        mapped.emplace(title, display.x11());
    }
    pid_t started = bench::start({application.string()});
    const pid_t instance = bench::awaitOwner(bus, busName, patience).value_or(0);
    bool shown = instance > 0;
    if (shown && mapped) {
        shown = mapped->waitMapped(patience);
    }
    std::optional<Figures> figures;
    if (!shown) {
        std::fprintf(stderr, "the window \"%s\" did not come\n", title.c_str());
    } else {
        std::this_thread::sleep_for(settle);
        const int seconds = envNumber("BRANTLE_IDLE_CPU_SECONDS", 10);
        const fs::path mainThread = fs::path("/proc") / std::to_string(instance);
        const Usage before = processUsage(instance);
        const Usage mainBefore = threadUsage(mainThread);
        const auto began = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double wall = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - began).count();
        const Usage after = processUsage(instance);
        const Usage mainAfter = threadUsage(mainThread);
        figures = Figures{100.0 * (after.cpuNs - before.cpuNs) / wall,
            100.0 * (mainAfter.cpuNs - mainBefore.cpuNs) / wall,
            static_cast<double>(after.woken - before.woken) * 1e9 / wall,
            static_cast<double>(mainAfter.woken - mainBefore.woken) * 1e9 / wall};
    }
    bench::endInstance(bus, busName, started);
    g_object_unref(bus);
    return figures;
}

std::map<std::string, std::vector<Figures>> &samples()
{
    static std::map<std::string, std::vector<Figures>> all;
    return all;
}

void BM_IdleCpu(benchmark::State &state)
{
    const auto kind = static_cast<bench::Session>(state.range(0));
    const auto which = static_cast<Case>(state.range(1));
    const bench::DisplaySession display(kind);
    if (!display.missing().empty()) {
        state.SkipWithError(display.missing().c_str());
        return;
    }
    const char *shown = which == Case::firstRun ? "the first-run window" : "Settings";
    auto &runs = samples()[std::string(bench::sessionName(kind)) + ", " + shown];
    for (auto _ : state) {
        const std::optional<Figures> figures = measure(display, which);
        if (!figures) {
            state.SkipWithError("the window did not come");
            break;
        }
        runs.push_back(*figures);
        state.counters["cpu_percent"] = figures->percent;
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
    benchmark::RegisterBenchmark("BM_IdleCpu", BM_IdleCpu)
        ->ArgsProduct({{static_cast<int>(bench::Session::xvfb),
                           static_cast<int>(bench::Session::sway),
                           static_cast<int>(bench::Session::kwin),
                           static_cast<int>(bench::Session::mutter)},
            {static_cast<int>(Case::firstRun), static_cast<int>(Case::settings)}})
        ->ArgNames({"session", "case"})
        ->Iterations(envNumber("BRANTLE_IDLE_CPU_RUNS", 3));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nidle CPU of the instance with a window open, medians in per cent of one core:\n");
    for (const auto &[name, runs] : samples()) {
        std::vector<double> percent;
        std::vector<double> mainPercent;
        std::vector<double> wakeups;
        std::vector<double> mainWakeups;
        for (const Figures &f : runs) {
            percent.push_back(f.percent);
            mainPercent.push_back(f.mainPercent);
            wakeups.push_back(f.wakeupsPerSecond);
            mainWakeups.push_back(f.mainWakeupsPerSecond);
        }
        std::printf("  %s: %.2f %% (woke %.0f times a second); its main thread %.2f %% (woke %.0f times); %zu runs\n",
            name.c_str(),
            median(percent),
            median(wakeups),
            median(mainPercent),
            median(mainWakeups),
            runs.size());
    }
    return 0;
}
