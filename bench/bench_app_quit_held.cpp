// A quit with links taken and not yet opened (`build/bench/bench_app_quit_held`): on a private session bus and a
// throw-away home, callers hand links over org.freedesktop.Application.Open at once (each one call of many links),
// and as soon as every call is answered the instance gets SIGTERM, as at the end of a session. Every link is
// decided by a rule to one fast browser; a link without a rule would ask in the picker, and paused routing sends
// links to another. It prints, for 1 caller of 1 link, 3 callers of 25 and 10 callers of 100: how long the instance
// took to end after its signal, and how many links reached the rule's browser, the other one, none, or one twice.
// Reported, never asserted. Needs dbus-daemon; the programs are taken from the build tree.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <unistd.h>

#include "BrantleCore/BrantleSettings.h"
#include "BuildPaths.h"
#include "bench/BenchBus.h"
#include "bench/BenchDesktop.h"

using namespace brantle;
namespace fs = std::filesystem;

namespace
{

using bench::fail;
using bench::finish;

constexpr const char *busName = "org.gantrix.Bench.Quit";
constexpr const char *busPath = "/org/gantrix/Bench/Quit";
// how long deliveries may stop coming after the quit before the rest count as missing
constexpr auto quietLimit = std::chrono::seconds(10);

const fs::path application = fs::path(BRANTLE_BUILD_DIR) / "Brantle" / "brantle-app";

std::string readText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How many times each link reached the browser writing to `log`.
std::map<std::string, int> deliveredTo(const fs::path &log)
{
    std::map<std::string, int> found;
    std::istringstream lines(readText(log));
    for (std::string line; std::getline(lines, line);) {
        if (const auto space = line.find(' '); space != std::string::npos) {
            ++found[line.substr(space + 1)];
        }
    }
    return found;
}

// The throw-away desktop: a home, a private bus, the rule's browser and the one paused routing sends links to.
class Desktop
{
public:
    Desktop()
        : m_session("bench-quit", busName)
        , m_root(m_session.root())
    {
        const fs::path applications = m_root / "XDG_DATA_HOME" / "applications";
        bench::writeFastBrowser(applications, "org.example.Ruled", "Ruled Browser", ruled());
        bench::writeFastBrowser(applications, "org.example.Paused", "Paused Browser", paused());
        finish(bench::start({"update-desktop-database", applications.string()}));
        BrantleSettings settings;
        Rule rule;
        rule.hosts = {HostPattern("quit.example", true)};
        rule.destination = Destination{Destination::Open{Target{"org.example.Ruled", std::nullopt, false, false}}};
        settings.rules = {rule};
        settings.fallbacks["web"] = Fallback{true, Target{"org.example.Paused", std::nullopt, false, false}};
        settings.onboarded = true;
        bench::writeSettings(m_root, settings);
    }

    ~Desktop()
    {
        if (m_instance > 0) {
            ::kill(m_instance, SIGKILL);
            finish(m_instance);
        }
    }
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    fs::path ruled() const { return m_root / "ruled.log"; }
    fs::path paused() const { return m_root / "paused.log"; }
    GDBusConnection *connect() const { return bench::busConnection(m_session.address()); }

    void startApplication()
    {
        // as the session starts it at login: idle in the tray, no window open
        ::setenv("DESKTOP_AUTOSTART_ID", "bench-quit", 1);
        m_instance = bench::start({application.string()}, nullptr, (m_root / "instance.log").c_str());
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

    // SIGTERM, then the seconds until the instance has ended.
    double quit()
    {
        const auto signalled = std::chrono::steady_clock::now();
        ::kill(m_instance, SIGTERM);
        finish(m_instance);
        m_instance = 0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    }

private:
    bench::PrivateSession m_session;
    fs::path m_root;
    pid_t m_instance = 0;
};

// Each caller hands its links over in one Open call, all callers at once; the links refused.
int handOver(const Desktop &desktop, int callers, int links)
{
    std::vector<std::thread> threads;
    std::vector<int> refused(static_cast<std::size_t>(callers), 0);
    for (int caller = 0; caller < callers; ++caller) {
        threads.emplace_back([&desktop, &refused, caller, links] {
            GDBusConnection *bus = desktop.connect();
            GVariantBuilder uris;
            g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
            for (int i = 0; i < links; ++i) {
                const std::string link = "https://quit.example/" + std::to_string(caller) + "/" + std::to_string(i);
                g_variant_builder_add(&uris, "s", link.c_str());
            }
            GVariantBuilder data;
            g_variant_builder_init(&data, G_VARIANT_TYPE("a{sv}"));
            GError *error = nullptr;
            GVariant *reply = g_dbus_connection_call_sync(bus,
                busName,
                busPath,
                "org.freedesktop.Application",
                "Open",
                g_variant_new("(asa{sv})", &uris, &data),
                nullptr,
                G_DBUS_CALL_FLAGS_NONE,
                60000,
                nullptr,
                &error);
            if (reply == nullptr) {
                refused[static_cast<std::size_t>(caller)] = links;
                g_clear_error(&error);
            } else {
                g_variant_unref(reply);
            }
            g_object_unref(bus);
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    int all = 0;
    for (const int each : refused) {
        all += each;
    }
    return all;
}

void BM_QuitWithLinksTaken(benchmark::State &state)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int callers = static_cast<int>(state.range(0));
    const int links = static_cast<int>(state.range(1));
    for (auto _ : state) {
        Desktop desktop;
        desktop.startApplication();
        const int refused = handOver(desktop, callers, links);
        const std::size_t openedBefore = deliveredTo(desktop.ruled()).size() + deliveredTo(desktop.paused()).size();
        const double seconds = desktop.quit();
        // the browsers started last may still be writing
        std::size_t seen = 0;
        auto lastProgress = std::chrono::steady_clock::now();
        const std::size_t expected = static_cast<std::size_t>(callers * links);
        while (std::chrono::steady_clock::now() - lastProgress < quietLimit) {
            const std::size_t now = deliveredTo(desktop.ruled()).size() + deliveredTo(desktop.paused()).size();
            if (now >= expected) {
                break;
            }
            if (now != seen) {
                seen = now;
                lastProgress = std::chrono::steady_clock::now();
            }
            ::usleep(100000);
        }
        const auto ruled = deliveredTo(desktop.ruled());
        const auto paused = deliveredTo(desktop.paused());
        int twice = 0;
        int missing = 0;
        for (int caller = 0; caller < callers; ++caller) {
            for (int i = 0; i < links; ++i) {
                const std::string link = "https://quit.example/" + std::to_string(caller) + "/" + std::to_string(i);
                const int times =
                    (ruled.count(link) > 0 ? ruled.at(link) : 0) + (paused.count(link) > 0 ? paused.at(link) : 0);
                missing += times == 0 ? 1 : 0;
                twice += times > 1 ? 1 : 0;
            }
        }
        std::printf("\nbench_app_quit_held: %d callers x %d links (refused %d), %zu opened before the signal\n",
            callers,
            links,
            refused,
            openedBefore);
        std::printf("  the instance ended %.3f s after its signal\n", seconds);
        std::printf("  links at the rule's browser %zu, at paused routing's %zu, missing %d, opened twice %d\n",
            ruled.size(),
            paused.size(),
            missing,
            twice);
        state.counters["quit_s"] = seconds;
        state.SetIterationTime(seconds);
    }
}

BENCHMARK(BM_QuitWithLinksTaken)
    ->Args({1, 1})
    ->Args({3, 25})
    ->Args({10, 100})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
