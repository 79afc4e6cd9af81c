// Cost of the sentences shown for each routed link: the reason, a rule's summary and a plain text.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BrantleCore/Decision.h"
#include "BrantleCore/Rule.h"
#include "BrantleCore/WordsSentences.h"

namespace
{

using namespace brantle;

Words::Names names()
{
    Words::Names names;
    names.app = [](const std::string &id) {
        return id == "com.apple.Safari" ? std::string("Safari") : id;
    };
    names.profile = [](const std::string &, const std::string &profile) {
        return profile;
    };
    return names;
}

// Twenty rules; the last has every condition, so its summary is the longest one.
std::vector<Rule> rules()
{
    std::vector<Rule> list;
    for (int i = 0; i < 20; ++i) {
        Rule rule;
        rule.id = gantrix::Uuid::random();
        rule.destination = Destination{Destination::Open{Target{"com.apple.Safari", "Work", true, false}}};
        rule.hosts = {HostPattern("example" + std::to_string(i) + ".com", true), HostPattern("k.com", false)};
        list.push_back(std::move(rule));
    }
    Rule &last = list.back();
    last.paths = {"/docs", "/wiki"};
    last.contains = "draft";
    last.sources = {Source{Source::Share{}}, Source{Source::App{"com.apple.mail"}}};
    last.keys = Keys::shift | Keys::command;
    last.rewrite = Rewrite{"a", "b"};
    return list;
}

void WhyForLastRule(benchmark::State &state)
{
    const std::vector<Rule> list = rules();
    const Words::Names named = names();
    const Why why{Why::Rule{list.back().id}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(Words::why(why, list.back().destination, list, named));
    }
}
BENCHMARK(WhyForLastRule);

void WhyFallback(benchmark::State &state)
{
    const std::vector<Rule> list = rules();
    const Words::Names named = names();
    const Destination picker{Destination::Picker{}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(Words::why(Why{Why::Fallback{}}, picker, list, named));
    }
}
BENCHMARK(WhyFallback);

void SummaryEveryCondition(benchmark::State &state)
{
    const std::vector<Rule> list = rules();
    const Words::Names named = names();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Words::summary(list.back(), named));
    }
}
BENCHMARK(SummaryEveryCondition);

void SummaryNoCondition(benchmark::State &state)
{
    Rule rule;
    rule.destination = Destination{Destination::Picker{}};
    const Words::Names named = names();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Words::summary(rule, named));
    }
}
BENCHMARK(SummaryNoCondition);

void PlainText(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Words::copyLink());
    }
}
BENCHMARK(PlainText);

} // namespace
