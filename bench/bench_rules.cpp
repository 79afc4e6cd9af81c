// Rule matching and tracking removal, the two steps every routed link goes through.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BrantleCore/Request.h"
#include "BrantleCore/Rule.h"
#include "GantrixKit/LinkCleaner.h"

namespace
{

using brantle::HostPattern;
using brantle::LinkKind;
using brantle::Request;
using brantle::Rule;

std::vector<Rule> hostRules(std::size_t count)
{
    std::vector<Rule> rules(count);
    for (std::size_t i = 0; i < count; ++i) {
        rules[i].kind = LinkKind::web();
        rules[i].hosts = {HostPattern("site" + std::to_string(i) + ".example.com", true)};
    }
    return rules;
}

const Request unlisted()
{
    return Request{gantrix::Url::parse("https://www.Unlisted-Site.org/some/path?q=1").value(),
        brantle::Source{},
        brantle::Keys{}};
}

// Every rule is asked, as when no rule matches the link. With a probe the link is taken apart once for all
// rules; with the request each rule takes it apart again.
template<bool withProbe>
void matchHostRules(benchmark::State &state)
{
    const auto rules = hostRules(static_cast<std::size_t>(state.range(0)));
    const Request request = unlisted();
    for (auto _ : state) {
        const Rule::Probe probe(request);
        std::size_t matched = 0;
        for (const Rule &rule : rules) {
            matched += (withProbe ? rule.matches(probe) : rule.matches(request)) ? 1 : 0;
        }
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MatchHostRules(benchmark::State &state)
{
    matchHostRules<true>(state);
}
BENCHMARK(BM_MatchHostRules)->Arg(1)->Arg(100)->Arg(1000);

void BM_MatchHostRulesEachTakingTheLinkApart(benchmark::State &state)
{
    matchHostRules<false>(state);
}
BENCHMARK(BM_MatchHostRulesEachTakingTheLinkApart)->Arg(1)->Arg(100)->Arg(1000);

void BM_CleanTenItems(benchmark::State &state)
{
    const auto url = gantrix::Url::parse("https://shop.example.com/item/42?utm_source=news&utm_medium=mail&id=42&"
                                         "color=red&size=m&fbclid=AbC123&ref=home&q=a%20b&page=2&gclid=xyz#reviews")
                         .value();
    for (auto _ : state) {
        benchmark::DoNotOptimize(gantrix::LinkCleaner::clean(url));
    }
}
BENCHMARK(BM_CleanTenItems);

// nothing to remove: the link comes back without being rebuilt
void BM_CleanTenItemsWithoutTracking(benchmark::State &state)
{
    const auto url = gantrix::Url::parse("https://shop.example.com/item/42?a=1&b=2&id=42&color=red&size=m&sort=asc&"
                                         "ref=home&q=a%20b&page=2&view=grid#reviews")
                         .value();
    for (auto _ : state) {
        benchmark::DoNotOptimize(gantrix::LinkCleaner::clean(url));
    }
}
BENCHMARK(BM_CleanTenItemsWithoutTracking);

} // namespace
