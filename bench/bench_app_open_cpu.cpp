// The CPU one opening of the tray panel or the picker costs (`build/bench/bench_app_open_cpu`), on an Xvfb server of
// its own with no window manager: the window is opened, its entrance runs to the end, it is put away and its exit
// runs to the end, and the process's CPU time over that (every thread's, the pooled ones included) is counted. Each
// case both as on a bare X server (an opaque window, its opacity the window's own) and as under a compositor (a
// translucent window that paints its opacity). The first opening of each window is left out. Run it inside a
// session bus (the tray item registers there); BRANTLE_OPEN_CPU_RUNS openings (10) per case, median CPU seconds of one
// printed at the end. Reported, never asserted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "Brantle/tray/StatusController.h"
#include "GantrixKit/Date.h"
#include "GantrixKit/Url.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/DrawnFirstFrame.h"
#include "GantrixUI/glass/MenuBarPanel.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "bench/BenchDesktop.h"
#include "bench/PickerDesk.h"
#include "bench/XcbApplication.h"

using namespace brantle;

namespace
{

// an entrance (a spring of 0.3 s, a fade of 0.18 s) and an exit (0.2 s) are over well within these
constexpr int entranceMs = 700;
constexpr int exitMs = 500;

QApplication &app()
{
    static char name[] = "bench_app_open_cpu";
    return bench::xcbApplication(name);
}

// The process's CPU time so far, every thread's, in seconds.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the application's events for `ms` of wall time.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::map<std::string, std::vector<double>> &samples()
{
    static std::map<std::string, std::vector<double>> all;
    return all;
}

enum class Window {
    panel,
    picker
};

void BM_OpenCpu(benchmark::State &state)
{
    app();
    const auto which = static_cast<Window>(state.range(0));
    const bool composited = state.range(1) != 0;
    gantrix::GlassSurface::setCompositedOverride(composited);
    bench::Desk desk(6);
    StatusController status(*desk.model, [](const platform::Activation &) {});
    const Request request{*gantrix::Url::parse("https://docs.example.com/guide?utm_source=mail&id=7"),
        Source{Source::App{"org.example.Mail"}},
        Keys{}};
    const auto open = [&] {
        if (which == Window::panel) {
            status.showPanel();
        } else {
            desk.model->road().handle(request, false, gantrix::uptimeSeconds());
        }
        runFor(entranceMs);
    };
    const auto close = [&] {
        if (which == Window::panel) {
            status.closePanel();
        } else {
            desk.picker.cancel();
        }
        runFor(exitMs);
    };
    // the first opening makes the window and loads fonts and icons: left out
    open();
    close();
    auto &runs = samples()[std::string(which == Window::panel ? "tray panel" : "picker")
        + (composited ? ", translucent" : ", opaque")];
    for (auto _ : state) {
        const double before = processCpuSeconds();
        open();
        close();
        const double cpu = processCpuSeconds() - before;
        runs.push_back(cpu);
        state.counters["cpu_s"] = cpu;
    }
    desk.picker.dismiss();
    gantrix::GlassSurface::setCompositedOverride(std::nullopt);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RegisterBenchmark("BM_OpenCpu", BM_OpenCpu)
        ->ArgsProduct({{static_cast<int>(Window::panel), static_cast<int>(Window::picker)}, {0, 1}})
        ->ArgNames({"window", "translucent"})
        ->Iterations(bench::countFrom("BRANTLE_OPEN_CPU_RUNS", 10))
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nCPU of one opening and closing, every thread's, medians in seconds:\n");
    for (const auto &[name, runs] : samples()) {
        std::printf("  %s: %.4f s (%zu openings)\n", name.c_str(), bench::median(runs), runs.size());
    }
    return 0;
}
