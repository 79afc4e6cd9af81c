// Page labels from PDF page-label ranges: roman numerals, letters, prefixes and range cleanup.
#include "GantrixKit/Documents/PageLabels.h"

#include <algorithm>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "GantrixKit/Documents/CaseNames.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/Text.h"

namespace gantrix
{
namespace
{

// Stored style names, indexed by the Style values, so their order must follow the enumeration's
// declared order; toString, pageLabelStyleFromString and fromJson all depend on that match.
constexpr std::array<std::string_view, 6> styleNames{"numbers",
    "romanUpper",
    "romanLower",
    "lettersUpper",
    "lettersLower",
    "none"};

} // namespace

// Only this constructor raises a first number below 1 to 1, for example 0 or -5 to 1; assigning
// the member directly bypasses it.
PageLabelRange::PageLabelRange(std::int64_t startPage, Style style, std::string prefix, std::int64_t firstNumber)
    : startPage(startPage)
    , style(style)
    , prefix(std::move(prefix))
    , firstNumber(std::max<std::int64_t>(firstNumber, 1))
{
}

// All four keys are required, and a missing or mistyped one throws DecodingError. The placeholder
// 1 passed to the constructor is overwritten below, so a stored 0 survives the round trip.
PageLabelRange PageLabelRange::fromJson(const nlohmann::json &value)
{
    PageLabelRange range(Json::intAt<std::int64_t>(value, "startPage"),
        Json::decode(value,
            "style",
            [](const nlohmann::json &v) {
                // An unknown style text throws a dataCorrupted DecodingError that names "Style"; a
                // non-string value throws typeMismatch.
                return Documents::decodeCase<Style>(v, styleNames, "Style");
            }),
        Json::stringAt(value, "prefix"),
        1);
    // stored numbers are taken as they are; only a new range is corrected
    range.firstNumber = Json::intAt<std::int64_t>(value, "firstNumber");
    return range;
}

// The style is written by name rather than by number, so fromJson reads it back with the same
// table.
nlohmann::json PageLabelRange::toJson() const
{
    return {{"startPage", startPage}, {"style", toString(style)}, {"prefix", prefix}, {"firstNumber", firstNumber}};
}

std::string_view toString(PageLabelRange::Style style)
{
    return Documents::caseName(styleNames, style);
}

std::optional<PageLabelRange::Style> pageLabelStyleFromString(std::string_view text)
{
    return Documents::caseNamed<PageLabelRange::Style>(styleNames, text);
}

std::optional<std::string_view> pdfName(PageLabelRange::Style style)
{
    // These are indexed by Style like styleNames. There are only five entries because none, the
    // last case, returns before the lookup and would fall outside the array.
    constexpr std::array<std::string_view, 5> names{"D", "R", "r", "A", "a"};
    if (style == PageLabelRange::Style::none) {
        return std::nullopt;
    }
    return names.at(static_cast<std::size_t>(style));
}

namespace PageLabels
{

std::optional<std::string> label(std::int64_t page, const std::vector<PageLabelRange> &ranges)
{
    // The chosen range is the one with the greatest start at or before the page. The strict
    // comparison keeps the earliest of equal starts. For ranges {0, numbers, "", 1} and {4,
    // romanLower, "A-", 1}, page 6 takes the second: offset 2, value 3, label "A-iii".
    const PageLabelRange *chosen = nullptr;
    for (const PageLabelRange &range : ranges) {
        if (range.startPage <= page && (chosen == nullptr || range.startPage > chosen->startPage)) {
            chosen = &range;
        }
    }
    if (chosen == nullptr) {
        return std::nullopt;
    }
    // only extreme stored values overflow; such a page has no label
    std::int64_t offset = 0;
    std::int64_t value = 0;
    if (__builtin_sub_overflow(page, chosen->startPage, &offset)
        || __builtin_add_overflow(offset, chosen->firstNumber, &value)) {
        return std::nullopt;
    }
    return chosen->prefix + number(value, chosen->style);
}

std::string number(std::int64_t number, PageLabelRange::Style style)
{
    // The trailing return covers a Style value outside the declared cases, which the switch does
    // not match.
    switch (style) {
    case PageLabelRange::Style::numbers:
        return std::to_string(number);
    case PageLabelRange::Style::romanUpper:
        return roman(number);
    case PageLabelRange::Style::romanLower:
        return Text::lowercased(roman(number));
    case PageLabelRange::Style::lettersUpper:
        return letters(number);
    case PageLabelRange::Style::lettersLower:
        return Text::lowercased(letters(number));
    case PageLabelRange::Style::none:
        return {};
    }
    return {};
}

std::string roman(std::int64_t number)
{
    // Values outside 1 to 3999 are written in decimal, so 0 gives "0" and 4000 gives "4000".
    if (number < 1 || number > 3999) {
        return std::to_string(number);
    }
    static constexpr std::array<std::pair<std::int64_t, std::string_view>, 13> table{{{1000, "M"},
        {900, "CM"},
        {500, "D"},
        {400, "CD"},
        {100, "C"},
        {90, "XC"},
        {50, "L"},
        {40, "XL"},
        {10, "X"},
        {9, "IX"},
        {5, "V"},
        {4, "IV"},
        {1, "I"}}};
    // Greedy subtraction from largest to smallest, including the subtractive pairs: 1994 takes M,
    // CM, XC, IV for "MCMXCIV".
    std::string text;
    for (const auto &[value, symbol] : table) {
        while (number >= value) {
            text += symbol;
            number -= value;
        }
    }
    return text;
}

std::string letters(std::int64_t number)
{
    if (number <= 0) {
        return {};
    }
    // The number of times the letter repeats. 28 gives repeat (27 / 26) + 1 = 2 and letter 'A' +
    // 27 % 26 = 'B', so "BB". The limit of 10'000 repeats is first passed at 260001, which is
    // written as "260001".
    const std::int64_t repeat = (number - 1) / 26 + 1;
    if (repeat > maxLetterRepeat) {
        return std::to_string(number);
    }
    return std::string(static_cast<std::size_t>(repeat), static_cast<char>('A' + (number - 1) % 26));
}

std::vector<PageLabelRange> normalized(const std::vector<PageLabelRange> &ranges, std::int64_t pageCount)
{
    // The map keeps one pointer per start, sorted ascending. The pointers refer into `ranges`,
    // which outlives this function.
    std::map<std::int64_t, const PageLabelRange *> byStart;
    for (const PageLabelRange &range : ranges) {
        // With pages, a range is kept only when its start lies in 0 to pageCount - 1. With zero or
        // negative pageCount, only starts at 0 are kept.
        const bool kept = pageCount > 0 ? range.startPage >= 0 && range.startPage < pageCount : range.startPage == 0;
        if (kept) {
            // the last of equal starts wins
            byStart[range.startPage] = &range;
        }
    }
    std::vector<PageLabelRange> result;
    // The added default goes first; every kept start is then greater than 0, so the result stays
    // sorted.
    if (!byStart.contains(0)) {
        result.emplace_back(0, PageLabelRange::Style::numbers, std::string(), 1);
    }
    for (const auto &[start, range] : byStart) {
        result.push_back(*range);
    }
    return result;
}

} // namespace PageLabels
} // namespace gantrix

// Combines the hashes of all four fields, the same ones operator== compares, so equal ranges hash
// equally.
std::size_t std::hash<gantrix::PageLabelRange>::operator()(const gantrix::PageLabelRange &range) const noexcept
{
    std::size_t seed = std::hash<std::int64_t>{}(range.startPage);
    const auto mix = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(static_cast<std::size_t>(range.style));
    mix(std::hash<std::string>{}(range.prefix));
    mix(std::hash<std::int64_t>{}(range.firstNumber));
    return seed;
}
