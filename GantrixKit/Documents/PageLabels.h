// PageLabelRange, one PDF page-label numbering, and the labels it gives pages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace gantrix
{

/// One numbering of a PDF page-label tree: it labels its start page and every later page up to the next range.
struct PageLabelRange {
    /// How the number is written.
    enum class Style {
        numbers,
        romanUpper,
        romanLower,
        lettersUpper,
        lettersLower,
        none,
    };

    /// Position of the first page labelled, counting from 0.
    std::int64_t startPage = 0;
    Style style = Style::numbers;
    /// Put before the number on every page of the range.
    std::string prefix;
    /// The number of the range's first page; later pages count up by 1.
    std::int64_t firstNumber = 1;

    /// A range; a first number below 1 is raised to 1.
    PageLabelRange(std::int64_t startPage, Style style, std::string prefix, std::int64_t firstNumber);

    /// Reads {"startPage","style","prefix","firstNumber"}, all required, the first number as stored (0 stays 0);
    /// throws DecodingError.
    static PageLabelRange fromJson(const nlohmann::json &value);
    /// The four members.
    nlohmann::json toJson() const;

    bool operator==(const PageLabelRange &) const = default;
};

/// The style's stored text ("numbers", "romanUpper", ...).
std::string_view toString(PageLabelRange::Style style);
/// The style named exactly `text`, or nothing.
[[nodiscard]] std::optional<PageLabelRange::Style> pageLabelStyleFromString(std::string_view text);
/// The style's name in a PDF page-label dictionary ("D", "R", "r", "A", "a"); nothing for `none`.
std::optional<std::string_view> pdfName(PageLabelRange::Style style);

/// Labels of pages from a list of page-label ranges.
namespace PageLabels
{

/// Every style, in declared order.
inline constexpr std::array<PageLabelRange::Style, 6> allStyles{PageLabelRange::Style::numbers,
    PageLabelRange::Style::romanUpper,
    PageLabelRange::Style::romanLower,
    PageLabelRange::Style::lettersUpper,
    PageLabelRange::Style::lettersLower,
    PageLabelRange::Style::none};

/// Longest run of one letter that `letters` writes; larger numbers are written in decimal instead.
inline constexpr std::int64_t maxLetterRepeat = 10'000;

/// The label of the page at `page` (from 0): the covering range with the greatest start (the earliest in the list
/// among equal starts), its prefix and its number in its style. Nothing when no range starts at or before the page,
/// or when the page's number does not fit in 64 bits. The list need not be sorted.
std::optional<std::string> label(std::int64_t page, const std::vector<PageLabelRange> &ranges);

/// `number` written in `style`; `none` gives "".
std::string number(std::int64_t number, PageLabelRange::Style style);

/// Upper-case roman numeral; decimal outside 1 to 3999.
std::string roman(std::int64_t number);

/// A to Z, then AA to ZZ, AAA...: one letter repeated; "" below 1. Above `maxLetterRepeat` repeats the number is
/// written in decimal, so that a stored number cannot ask for gigabytes of text.
std::string letters(std::int64_t number);

/// The list fit for a document of `pageCount` pages: ranges starting before 0 or past the last page dropped (only
/// those at 0 kept for no pages), the last of equal starts winning, a plain decimal range at 0 added when none
/// starts there, sorted by start.
std::vector<PageLabelRange> normalized(const std::vector<PageLabelRange> &ranges, std::int64_t pageCount);

} // namespace PageLabels
} // namespace gantrix

/// Hashes all four fields.
template<>
struct std::hash<gantrix::PageLabelRange> {
    std::size_t operator()(const gantrix::PageLabelRange &range) const noexcept;
};
