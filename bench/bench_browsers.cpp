// Benchmark of building the picker's browser and profile choices for ten browsers.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/Browsers.h"

namespace
{

// the picker's list: 10 browsers, each with 5 stored profiles, one of them hidden
void choicesForTenBrowsersWithFiveProfiles(benchmark::State &state)
{
    std::vector<brantle::AppInfo> apps;
    brantle::BrowserPrefs prefs;
    for (int b = 0; b < 10; ++b) {
        const std::string id = "org.example.Browser" + std::to_string(b);
        apps.push_back(
            {id, "Browser " + std::to_string(b), "/usr/share/applications/browser" + std::to_string(b) + ".desktop"});
        auto &profiles = prefs.profiles[id];
        for (int p = 0; p < 5; ++p) {
            profiles.push_back({"Profile " + std::to_string(p), "Person " + std::to_string(p), true, p == 4});
        }
    }
    std::size_t count = 0;
    for (auto _ : state) {
        const auto choices = brantle::Browsers::choices(apps, prefs);
        count = choices.size();
        benchmark::DoNotOptimize(choices.data());
    }
    state.counters["choices"] = static_cast<double>(count);
}
BENCHMARK(choicesForTenBrowsersWithFiveProfiles);

} // namespace
