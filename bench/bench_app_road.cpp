// The road of one link through the model: from a request to the launch call handed to the desktop layer, with
// 100 rules, the history and the hand-off log, the launcher being a fake that only records.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "Brantle/model/BrantleModel.h"
#include "GantrixKit/Url.h"
#include "GantrixUI/foundation/AppContext.h"
#include "testsupport/FakeDesktop.h"
#include "testsupport/TemporaryHome.h"

using namespace brantle;
namespace fs = std::filesystem;

namespace
{

constexpr int ruleCount = 100;
// links handled by one model before it is renewed (untimed)
constexpr std::size_t batch = 256;

Rule siteRule(int i, const Target &target)
{
    Rule rule;
    rule.hosts = {HostPattern("site" + std::to_string(i) + ".example", true)};
    rule.destination = Destination{Destination::Open{target}};
    return rule;
}

struct Road : testsupport::FakeDesktop {
    // a throw-away home and XDG tree, so the model reads and writes nothing of the user's
    testsupport::TemporaryHome home;
    // handler changes and the alert sound reach nothing here
    DesktopServices desktop = services();
    std::unique_ptr<gantrix::AppContext> context;
    std::unique_ptr<BrantleModel> model;

    Road()
    {
        setenv("GANTRIX_TEST_DESKTOP", "1", 1);
        registry.add({"", "google-chrome.desktop", "Chrome", "/apps/google-chrome.desktop", "", "chrome %U", ""},
            {"http", "https"});
        registry.add({"", "firefox.desktop", "Firefox", "/apps/firefox.desktop", "", "firefox %u", ""},
            {"http", "https"});
        context = testsupport::brantleContext();
        renew();
    }

    // A fresh model: the desktop's answers to earlier hand-offs are given first, and the started checks they
    // armed go with the old model, so waiting work never piles up across a run.
    void renew()
    {
        while (launcher.finish()) { }
        launcher.calls.clear();
        model.reset();
        model = std::make_unique<BrantleModel>(*context, DebugOptions{}, desktop);
        BrantleSettings settings;
        settings.rules.clear();
        for (int i = 0; i < ruleCount; ++i) {
            // the last rule names a profile, so its link takes the launch road with switches
            settings.rules.push_back(siteRule(i,
                i == ruleCount - 1 ? Target{"com.google.Chrome", "Profile 1", false, false}
                                   : Target{"org.mozilla.firefox", std::nullopt, false, false}));
        }
        settings.fallbacks["web"] = Fallback{false, Target{"org.mozilla.firefox", std::nullopt, false, false}};
        model->setSettings(std::move(settings));
    }

    ~Road() { model.reset(); }
};

QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "bench_app_road";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

void road(benchmark::State &state, const std::string &link)
{
    app();
    Road road;
    const Request request{*gantrix::Url::parse(link), Source{Source::App{"org.example.Mail"}}, Keys{}};
    std::size_t handled = 0;
    for (auto _ : state) {
        road.model->road().handle(request, false, gantrix::uptimeSeconds());
        if (++handled % batch == 0) {
            state.PauseTiming();
            road.renew();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(handled));
}

// Matched by the last of 100 rules: every rule is tried, then a launch with the profile switch.
void BM_RoadLastRule(benchmark::State &state)
{
    road(state, "https://site99.example/docs/page?utm_source=mail&id=7");
}

// Matched by none: the fallback browser opens it.
void BM_RoadFallback(benchmark::State &state)
{
    road(state, "https://elsewhere.example/docs/page?utm_source=mail&id=7");
}

} // namespace

BENCHMARK(BM_RoadLastRule);
BENCHMARK(BM_RoadFallback);
