// What one click costs, measured in one run on a private session bus and a throw-away home:
// - the forwarder `brantle` handing one link to the running application, against `gdbus call` of the same
//   org.freedesktop.Application.Open and against starting the application itself (`brantle-app --help`); the same
//   two against a stand-in instance that answers at once (the tests' helper), which leaves the programs' own cost;
// - the instance's own work for that link, from the call it was handed (as the bus handler receives it) to the
//   launcher call: the sender walk over /proc, the intake and the road through 100 rules, the 100th matching.
// - the click to the rule's browser: from starting the forwarder to the browser process starting (the bench's fast
//   browser writes the time it started), with 100 and 1,000 rules, the last one matching;
// - the launch alone, in a process holding as much memory as the instance: the desktop's own launch of the fast
//   browser's entry (GIO) against the application's launcher, from the call to the browser starting.
// Each program run is timed on its own; the medians and their ratios are printed at the end.
// Needs dbus-daemon and gdbus; the programs are taken from the build tree.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "Brantle/app/AppDelegate.h"
#include "Brantle/intake/AppIntake.h"
#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/DesktopServices.h"
#include "BrantleCore/BrantleSettings.h"
#include "BuildPaths.h"
#include "GantrixKit/AppContext.h"
#include "Platform/DesktopLauncher.h"
#include "Platform/GioAppRegistry.h"
#include "bench/BenchDesktop.h"
#include "testsupport/FakeDesktop.h"

extern char **environ;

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

constexpr int ruleCount = 100;
constexpr const char *busName = "org.gantrix.Bench.Forward";
constexpr const char *busPath = "/org/gantrix/Bench/Forward";
// a stand-in that answers at once (the tests' helper): what the programs themselves cost
constexpr const char *standInName = "org.gantrix.Bench.StandIn";
constexpr const char *standInPath = "/org/gantrix/Bench/StandIn";
// Matched by the last of the rules; each one new, since the same link again within seconds counts as bounced back.
std::string nextLink()
{
    static int counter = 0;
    return "https://site99.example/docs/page?utm_source=mail&id=" + std::to_string(++counter);
}

const fs::path application = fs::path(BRANTLE_BUILD_DIR) / "Brantle" / "brantle-app";
const fs::path standIn = fs::path(BRANTLE_BUILD_DIR) / "BrantleForward" / "brantle_fake_instance";

// Every run's wall time in milliseconds, by benchmark.
std::map<std::string, std::vector<double>> &samples()
{
    static std::map<std::string, std::vector<double>> all;
    return all;
}

Rule siteRule(int i, const std::string &browser)
{
    Rule rule;
    rule.hosts = {HostPattern("site" + std::to_string(i) + ".example", true)};
    rule.destination = Destination{Destination::Open{Target{browser, std::nullopt, false, false}}};
    return rule;
}

BrantleSettings settingsWithRules(const std::string &browser, int count = ruleCount)
{
    BrantleSettings settings;
    settings.rules.clear();
    for (int i = 0; i < count; ++i) {
        settings.rules.push_back(siteRule(i, browser));
    }
    settings.fallbacks["web"] = Fallback{false, Target{browser, std::nullopt, false, false}};
    settings.onboarded = true;
    return settings;
}

// The throw-away desktop: a home, a private bus, a browser that does nothing and the running application.
class Desktop
{
public:
    Desktop()
        : m_session("bench-forward", busName)
        , m_root(m_session.root())
    {
        const fs::path applications = m_root / "XDG_DATA_HOME" / "applications";
        writeText(applications / "org.example.Quiet.desktop",
            "[Desktop Entry]\nType=Application\nName=Quiet Browser\nExec=/bin/true %U\n"
            "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
        // the fast browser writes down when it started and the link it got
        bench::writeFastBrowser(applications, "org.example.Fast", "Fast Browser", started());
        finish(start({"update-desktop-database", applications.string()}));
        writeSettings(settingsWithRules("org.example.Quiet"));
    }

    ~Desktop()
    {
        for (const pid_t child : {m_instance, m_standIn}) {
            if (child > 0) {
                ::kill(child, SIGTERM);
                finish(child);
            }
        }
    }

    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    // The application, started once, answering on the bus.
    void startApplication()
    {
        if (m_instance > 0) {
            return;
        }
        m_instance = start({application.string()});
        awaitBusName(true);
    }

    // The application again, with these settings.
    void restartApplication(const BrantleSettings &settings)
    {
        if (m_instance > 0) {
            ::kill(m_instance, SIGTERM);
            finish(m_instance);
            m_instance = 0;
            awaitBusName(false);
        }
        writeSettings(settings);
        startApplication();
    }

    // Where the fast browser writes "<CLOCK_MONOTONIC ns> <link>" for each start.
    fs::path started() const { return m_root / "started.log"; }

    // The fast browser's desktop entry.
    fs::path fastEntry() const { return m_root / "XDG_DATA_HOME" / "applications" / "org.example.Fast.desktop"; }

    // The stand-in, started once; false when it is not built.
    bool startStandIn()
    {
        if (m_standIn > 0) {
            return true;
        }
        if (!fs::exists(standIn)) {
            return false;
        }
        int out = -1;
        m_standIn = start({standIn.string(), standInName, "answer", "/dev/null"}, &out);
        std::string line;
        char c = 0;
        while (::read(out, &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        ::close(out);
        return line == "ready";
    }

private:
    void writeSettings(const BrantleSettings &settings) { bench::writeSettings(m_root, settings); }

    void awaitBusName(bool owned)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        while (bus == nullptr || bus->isServiceRegistered(QString::fromLatin1(busName)).value() != owned) {
            if (std::chrono::steady_clock::now() > deadline) {
                fail(owned ? "the application did not answer on the bus" : "the application did not leave the bus");
            }
            ::usleep(10000);
        }
    }

    bench::PrivateSession m_session;
    fs::path m_root;
    pid_t m_instance = 0;
    pid_t m_standIn = 0;
};

// The application object, made on first use (after the private desktop set its environment) and ended by main,
// before the statics it relies on.
std::unique_ptr<QApplication> &qtApplication()
{
    static std::unique_ptr<QApplication> made;
    return made;
}

QApplication &app()
{
    static int argc = 1;
    static char name[] = "bench_app_forward";
    static char *argv[] = {name, nullptr};
    if (!qtApplication()) {
        qtApplication() = std::make_unique<QApplication>(argc, argv);
    }
    return *qtApplication();
}

Desktop &desktop()
{
    static Desktop desktop;
    app();
    return desktop;
}

// Runs the program once per iteration and times each run.
void timeRuns(benchmark::State &state,
    const std::string &name,
    const std::function<std::vector<std::string>()> &arguments)
{
    desktop().startApplication();
    auto &runs = samples()[name];
    for (auto _ : state) {
        const std::vector<std::string> command = arguments();
        const auto begin = std::chrono::steady_clock::now();
        const int status = finish(start(command));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        if (status != 0) {
            state.SkipWithError((name + " failed").c_str());
            break;
        }
        state.SetIterationTime(took.count());
        runs.push_back(took.count() * 1000.0);
    }
}

// The floor: starting and ending a process that does nothing.
void BM_ProcessStart(benchmark::State &state)
{
    timeRuns(state, "process start", [] {
        return std::vector<std::string>{"/bin/true"};
    });
}

std::vector<std::string> gdbusOpen(const char *name, const char *path)
{
    return {"gdbus",
        "call",
        "--session",
        "--dest",
        name,
        "--object-path",
        path,
        "--method",
        "org.freedesktop.Application.Open",
        "['" + nextLink() + "']",
        "{}"};
}

// Against the application itself: the round trip holds the instance's own work for the link.
void BM_Forwarder(benchmark::State &state)
{
    timeRuns(state, "forwarder", [] {
        return std::vector<std::string>{forwarder.string(), nextLink()};
    });
}

void BM_GdbusCall(benchmark::State &state)
{
    timeRuns(state, "gdbus call", [] {
        return gdbusOpen(busName, busPath);
    });
}

// Against the stand-in: the programs' own cost.
void BM_ForwarderToStandIn(benchmark::State &state)
{
    if (!desktop().startStandIn()) {
        state.SkipWithError("the stand-in instance is not built (tests off)");
        return;
    }
    ::setenv("GANTRIX_TEST_BUS_NAME", standInName, 1);
    timeRuns(state, "forwarder, stand-in", [] {
        return std::vector<std::string>{forwarder.string(), nextLink()};
    });
    ::setenv("GANTRIX_TEST_BUS_NAME", busName, 1);
}

void BM_GdbusCallToStandIn(benchmark::State &state)
{
    if (!desktop().startStandIn()) {
        state.SkipWithError("the stand-in instance is not built (tests off)");
        return;
    }
    timeRuns(state, "gdbus call, stand-in", [] {
        return gdbusOpen(standInName, standInPath);
    });
}

void BM_ApplicationStart(benchmark::State &state)
{
    timeRuns(state, "brantle-app --help", [] {
        return std::vector<std::string>{application.string(), "--help"};
    });
}

// The instance's part: what its Open handler does with the call, on a fake launcher and a registry as large as a
// desktop's, the sender being a shell started by this process (the walk goes up past it and this program).
void BM_InstanceBusToLauncher(benchmark::State &state)
{
    desktop();
    testsupport::FakeDesktop fake;
    for (int i = 0; i < 100; ++i) {
        const std::string id = "app" + std::to_string(i);
        fake.registry.add(
            {"", id + ".desktop", "App " + std::to_string(i), "/apps/" + id + ".desktop", "", id + " %U", ""},
            {});
    }
    fake.registry.add({"", "quiet.desktop", "Quiet", "/apps/quiet.desktop", "", "quiet %U", ""}, {"http", "https"});
    DesktopServices desktop = fake.services();
    // the live sender walk: it is part of what the instance does for each call
    const DesktopServices live = DesktopServices::live("com.gantrix.Brantle");
    desktop.senderApp = live.senderApp;
    desktop.uptime = live.uptime;
    desktop.activateWith = live.activateWith;
    desktop.modifierFlags = [] {
        return std::uint64_t{0};
    };
    AppDelegate::Options options;
    options.watchDesktop = false;
    AppDelegate delegate(std::vector<std::string>{"brantle-app"}, desktop, std::move(options));
    AppIntake intake(delegate, desktop);
    delegate.model().setSettings(settingsWithRules("quiet"));
    delegate.willFinishLaunching();
    delegate.didFinishLaunching();

    int hold = -1;
    const pid_t shell = start({"/bin/sh", "-c", "read line"}, &hold);
    auto &runs = samples()["instance"];
    auto &walks = samples()["sender walk"];
    std::size_t handled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> uris{nextLink()};
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        const AppIntake::Sender sender = intake.senderOf(shell);
        const auto walked = std::chrono::steady_clock::now();
        intake.openArrived(uris, sender);
        // the road starts at the next turn of the event loop
        const auto limit = walked + std::chrono::seconds(5);
        while (fake.launcher.calls.size() <= handled && std::chrono::steady_clock::now() < limit) {
            QCoreApplication::processEvents();
        }
        const auto end = std::chrono::steady_clock::now();
        const std::chrono::duration<double> took = end - begin;
        state.SetIterationTime(took.count());
        runs.push_back(took.count() * 1000.0);
        walks.push_back(std::chrono::duration<double, std::milli>(walked - begin).count());
        state.PauseTiming();
        if (fake.launcher.calls.size() != ++handled) {
            state.SkipWithError("the link did not reach the launcher");
            break;
        }
        while (fake.launcher.finish()) { }
        state.ResumeTiming();
    }
    ::kill(shell, SIGTERM);
    finish(shell);
    ::close(hold);
}

// The time the fast browser wrote for `link`, waiting for it up to 10 s; none when it never came.
std::optional<long long> browserStartedFor(const fs::path &log, const std::string &link)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const std::string tail = " " + link;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            if (line.ends_with(tail)) {
                return std::stoll(line.substr(0, line.find(' ')));
            }
        }
        ::usleep(500);
    }
    return std::nullopt;
}

// A click handled by a rule: the forwarder started with the link the last of `state.range(0)` rules matches, to
// the rule's browser process starting.
void BM_ClickToRuleBrowser(benchmark::State &state)
{
    const int rules = static_cast<int>(state.range(0));
    desktop().restartApplication(settingsWithRules("org.example.Fast", rules));
    const std::string name = "click to browser, " + std::to_string(rules) + " rules";
    auto &runs = samples()[name];
    static int counter = 0;
    for (auto _ : state) {
        // each link new: the same one again within seconds counts as bounced back
        const std::string link =
            "https://site" + std::to_string(rules - 1) + ".example/page?id=" + std::to_string(++counter);
        const long long clicked = monotonicNs();
        const int status = finish(start({forwarder.string(), link}));
        const std::optional<long long> browser = browserStartedFor(desktop().started(), link);
        if (status != 0 || !browser) {
            state.SkipWithError("the link did not reach the rule's browser");
            break;
        }
        const double took = static_cast<double>(*browser - clicked) / 1e9;
        state.SetIterationTime(took);
        runs.push_back(took * 1000.0);
    }
}

// The launch alone: the fast browser's entry started with a link by the desktop's own launch (0) or by the
// application's launcher (1), from this process grown to the instance's size, to the browser process starting.
void BM_LaunchEntry(benchmark::State &state)
{
    const bool ours = state.range(0) == 1;
    // what the instance holds: a copy of the process touches it, a start that copies nothing does not
    static std::vector<char> ballast(40u << 20, 1);
    benchmark::DoNotOptimize(ballast.data());
    const std::string entry = desktop().fastEntry().string();
    platform::DesktopLauncher launcher;
    const auto app = platform::GioAppRegistry().appAtPath(entry);
    std::unique_ptr<GDesktopAppInfo, decltype(&g_object_unref)> info(
        g_desktop_app_info_new_from_filename(entry.c_str()),
        &g_object_unref);
    if (!app || !info) {
        state.SkipWithError("the fast browser's entry is not readable");
        return;
    }
    auto &runs = samples()[ours ? "launch, ours" : "launch, desktop's own"];
    static int counter = 0;
    for (auto _ : state) {
        const std::string link = "https://launch.example/?id=" + std::to_string(++counter);
        const long long called = monotonicNs();
        if (ours) {
            launcher.open(*app, {link}, false, {}, [](const gantrix::Expected<void> &) {});
        } else {
            GList *links = g_list_append(nullptr, const_cast<char *>(link.c_str()));
            g_app_info_launch_uris(G_APP_INFO(info.get()), links, nullptr, nullptr);
            g_list_free(links);
        }
        const std::optional<long long> browser = browserStartedFor(desktop().started(), link);
        QCoreApplication::processEvents();
        if (!browser) {
            state.SkipWithError("the browser did not start");
            break;
        }
        const double took = static_cast<double>(*browser - called) / 1e9;
        state.SetIterationTime(took);
        runs.push_back(took * 1000.0);
    }
}

} // namespace

BENCHMARK(BM_LaunchEntry)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ProcessStart)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Forwarder)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GdbusCall)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ForwarderToStandIn)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GdbusCallToStandIn)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ApplicationStart)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InstanceBusToLauncher)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ClickToRuleBrowser)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double started = median(samples()["brantle-app --help"]);
    std::printf("\nmedians: /bin/true %.2f ms, brantle-app --help %.2f ms\n",
        median(samples()["process start"]),
        started);
    for (const char *against : {"", ", stand-in"}) {
        const double forwarded = median(samples()[std::string("forwarder") + against]);
        const double gdbus = median(samples()[std::string("gdbus call") + against]);
        if (forwarded <= 0.0 || gdbus <= 0.0 || started <= 0.0) {
            continue;
        }
        std::printf("to the %s: forwarder %.2f ms, gdbus call %.2f ms; forwarder / gdbus call = %.2f (aim <= 1.0), "
                    "forwarder / application start = %.2f (aim <= 0.2)\n",
            *against != '\0' ? "stand-in that answers at once" : "running application",
            forwarded,
            gdbus,
            forwarded / gdbus,
            forwarded / started);
    }
    const double instance = median(samples()["instance"]);
    std::printf("instance, handed call to launcher call (100 rules, the 100th matching): %.1f us (aim < 1000), "
                "of which the sender walk %.1f us\n",
        instance * 1000.0,
        median(samples()["sender walk"]) * 1000.0);
    for (const int rules : {100, 1000}) {
        const double took = median(samples()["click to browser, " + std::to_string(rules) + " rules"]);
        if (took > 0.0) {
            std::printf("click to the rule's browser started, %d rules (the last matching): %.1f ms (aim 15)\n",
                rules,
                took);
        }
    }
    const double desktopLaunch = median(samples()["launch, desktop's own"]);
    const double ourLaunch = median(samples()["launch, ours"]);
    if (desktopLaunch > 0.0 && ourLaunch > 0.0) {
        std::printf("launch to the browser started: desktop's own %.2f ms, ours %.2f ms (ours / desktop's = %.2f)\n",
            desktopLaunch,
            ourLaunch,
            ourLaunch / desktopLaunch);
    }
    // the private bus ends with the statics; GLib's connection to it must not end the process with a signal then
    if (GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_unref(bus);
    }
    std::fflush(stdout);
    qtApplication().reset();
    return 0;
}
