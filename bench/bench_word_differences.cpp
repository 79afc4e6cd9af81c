// Word differences of long texts: splitting two 100 KB texts that differ in 1% of their words and comparing them
// (about 14,000 words each, past the table limit, so the lists are compared whole), and the largest comparison that
// still builds the full table (2,000 by 2,000 words).
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "GantrixKit/Documents/WordDiff.h"

namespace
{

/// About `bytes` of text in words of 2 to 10 letters, some with accents and punctuation, from a fixed seed.
std::vector<std::string> someWords(std::size_t bytes)
{
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> length(2, 10);
    std::uniform_int_distribution<int> letter(0, 25);
    std::uniform_int_distribution<int> flavour(0, 19);
    std::vector<std::string> words;
    std::size_t total = 0;
    while (total < bytes) {
        std::string word;
        for (int i = length(random); i > 0; --i) {
            word += static_cast<char>('a' + letter(random));
        }
        switch (flavour(random)) {
        case 0:
            word += "\xC3\xA9";
            break;
        case 1:
            word += '.';
            break;
        case 2:
            word += ',';
            break;
        default:
            break;
        }
        total += word.size() + 1;
        words.push_back(std::move(word));
    }
    return words;
}

/// Every hundredth word replaced.
std::vector<std::string> edited(std::vector<std::string> words)
{
    for (std::size_t i = 50; i < words.size(); i += 100) {
        words[i] = "edited" + std::to_string(i);
    }
    return words;
}

std::string joined(const std::vector<std::string> &words)
{
    std::string text;
    for (const std::string &word : words) {
        text += word;
        text += (text.size() % 80 < 8) ? '\n' : ' ';
    }
    return text;
}

void BM_WordDifferences100KB(benchmark::State &state)
{
    const std::vector<std::string> words = someWords(100 * 1024);
    const std::string oldText = joined(words);
    const std::string newText = joined(edited(words));
    for (auto _ : state) {
        auto changes = gantrix::WordDiff::diff(gantrix::WordDiff::words(oldText), gantrix::WordDiff::words(newText));
        benchmark::DoNotOptimize(changes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (oldText.size() + newText.size())));
    state.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_WordDifferences100KB)->Unit(benchmark::kMillisecond);

void BM_WordDifferencesFullTable(benchmark::State &state)
{
    std::vector<std::string> words = someWords(100 * 1024);
    words.resize(2000);
    const std::vector<std::string> changed = edited(words);
    std::size_t count = 0;
    for (auto _ : state) {
        auto changes = gantrix::WordDiff::diff(words, changed);
        count = changes.size();
        benchmark::DoNotOptimize(changes);
    }
    state.counters["changes"] = static_cast<double>(count);
}
BENCHMARK(BM_WordDifferencesFullTable)->Unit(benchmark::kMillisecond);

} // namespace
