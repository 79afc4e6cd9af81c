// Routing speed: one decision over many rules, and reading a large settings file.
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/Request.h"
#include "BrantleCore/Router.h"
#include "GantrixKit/Json.h"

using namespace brantle;

namespace
{

// every condition holds for the benchmark link except the held keys, which are tested last: each rule costs its
// full check and none decides
Rule nearMiss(int i)
{
    Rule rule;
    rule.id = gantrix::Uuid::random();
    rule.hosts = {HostPattern("other" + std::to_string(i) + ".example", false), HostPattern("example.com", true)};
    rule.paths = {"/docs/"};
    rule.contains = "Q=";
    rule.sources = {Source{Source::App{"org.example.Mail"}}, Source{Source::Unknown{}}};
    rule.keys = Keys::command;
    rule.destination = Destination{Destination::Open{Target{"com.google.Chrome", "Profile 1", false, false}}};
    if (i % 4 == 0) {
        rule.rewrite = Rewrite{"^http:", "https:"};
    }
    return rule;
}

// the common shape of a rule list: one site per rule, none of them the link's
Rule otherSite(int i)
{
    Rule rule = nearMiss(i);
    rule.hosts = {HostPattern("site" + std::to_string(i) + ".example", true)};
    rule.paths.clear();
    rule.contains.clear();
    rule.sources.clear();
    rule.keys = Keys{};
    return rule;
}

BrantleSettings settingsWith(int ruleCount, Rule (*make)(int) = nearMiss)
{
    BrantleSettings settings;
    settings.rules.clear();
    for (int i = 0; i < ruleCount; ++i) {
        settings.rules.push_back(make(i));
    }
    settings.cleanTracking = true;
    settings.fallbacks["web"] = Fallback{false, Target{"org.mozilla.firefox", std::nullopt, false, false}};
    return settings;
}

void decide(benchmark::State &state, Rule (*make)(int))
{
    const BrantleSettings settings = settingsWith(static_cast<int>(state.range(0)), make);
    const Router::Context context{{"com.google.Chrome", "org.mozilla.firefox"},
        "com.gantrix.Brantle",
        false,
        {{"web", "org.mozilla.firefox"}},
        {}};
    const HandOffLog log;
    const Request request{*gantrix::Url::parse("https://www.example.com/docs/guide?q=1&utm_source=news"),
        Source{Source::Unknown{}},
        Keys::shift};
    for (auto _ : state) {
        benchmark::DoNotOptimize(Router::decide(request, settings, context, log));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(decide, nearMisses, nearMiss)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decide, otherSites, otherSite)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void decodeSettingsFile(benchmark::State &state)
{
    const std::string text = gantrix::Json::writeStoreJson(settingsWith(static_cast<int>(state.range(0))).toJson());
    for (auto _ : state) {
        benchmark::DoNotOptimize(BrantleSettings::fromJson(gantrix::Json::parseJson(text)));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(decodeSettingsFile)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
