// Tests of PageLabels: covering ranges, number styles, cleanup for a document and stored form.
#include "GantrixKit/Documents/PageLabels.h"

#include <limits>
#include <unordered_set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

namespace gantrix
{
namespace
{

using Style = PageLabelRange::Style;

// `label` takes the range with the greatest start at or before the page, whatever the vector
// order, and writes the prefix followed by `firstNumber + (page - startPage)` in that range's
// style; pages before every range get no label. Example: appendix page 3 is 1 + (3 - 2) = 2, which
// is "B" after "A-".
TEST(PageLabels, LabelsPagesFromTheCoveringRange)
{
    const std::vector<PageLabelRange> front{{0, Style::romanLower, "", 1}, {3, Style::numbers, "", 1}};
    const std::vector<PageLabelRange> appendix{{2, Style::lettersUpper, "A-", 1}};
    // When two ranges share a start, the one listed first labels the page: page 5 is "x2", not
    // "y2".
    const std::vector<PageLabelRange> sameStart{{4, Style::numbers, "x", 1}, {4, Style::numbers, "y", 1}};
    // Style `none` gives the prefix alone on every page it covers.
    const std::vector<PageLabelRange> cover{{0, Style::none, "Cover", 1}};
    // Page 4 falls in the range at 0, giving 1 + 4 = 5, written "V"; page 6 falls in the range at
    // 5, giving 10 + 1 = 11.
    const std::vector<PageLabelRange> unsorted{{5, Style::numbers, "", 10}, {0, Style::romanUpper, "", 1}};
    struct Case {
        // A reference, so the cases only live as long as the named vectors above.
        const std::vector<PageLabelRange> &ranges;
        std::int64_t page;
        std::optional<std::string> label;
    };
    const Case cases[] = {
        {front, 0, "i"},
        {front, 1, "ii"},
        {front, 2, "iii"},
        {front, 3, "1"},
        {front, 4, "2"},
        {appendix, 0, std::nullopt},
        {appendix, 1, std::nullopt},
        {appendix, 3, "A-B"},
        {sameStart, 5, "x2"},
        {cover, 7, "Cover"},
        {unsorted, 4, "V"},
        {unsorted, 6, "11"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(PageLabels::label(c.page, c.ranges), c.label);
    }
}

// A label whose number would leave the 64-bit range is absent rather than wrapped: at page 1, max
// + 1 overflows, and with `startPage` at the minimum, `page - startPage` itself overflows.
TEST(PageLabels, NumberOutsideSixtyFourBitsHasNoLabel)
{
    PageLabelRange range(0, Style::numbers, "", 1);
    range.firstNumber = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(PageLabels::label(0, {range}), "9223372036854775807");
    EXPECT_EQ(PageLabels::label(1, {range}), std::nullopt);
    range.startPage = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(PageLabels::label(0, {range}), std::nullopt);
}

TEST(PageLabels, WritesNumbersInEachStyle)
{
    // Roman numerals cover 1 to 3999; anything outside, zero and negatives included, falls back to
    // decimal digits.
    EXPECT_EQ(PageLabels::roman(1994), "MCMXCIV");
    EXPECT_EQ(PageLabels::roman(3999), "MMMCMXCIX");
    EXPECT_EQ(PageLabels::roman(4), "IV");
    EXPECT_EQ(PageLabels::roman(4000), "4000");
    EXPECT_EQ(PageLabels::roman(0), "0");
    EXPECT_EQ(PageLabels::roman(-3), "-3");
    EXPECT_EQ(PageLabels::number(14, Style::romanLower), "xiv");
    EXPECT_EQ(PageLabels::number(-7, Style::numbers), "-7");
    EXPECT_EQ(PageLabels::number(5, Style::none), "");
    // Letters repeat a single letter: letter `(n - 1) % 26`, repeated `(n - 1) / 26 + 1` times, so
    // 27 is "AA" and 28 in lower case is "bb"; zero and negatives give empty text.
    EXPECT_EQ(PageLabels::letters(0), "");
    EXPECT_EQ(PageLabels::letters(-2), "");
    EXPECT_EQ(PageLabels::letters(1), "A");
    EXPECT_EQ(PageLabels::letters(26), "Z");
    EXPECT_EQ(PageLabels::letters(27), "AA");
    EXPECT_EQ(PageLabels::letters(52), "ZZ");
    EXPECT_EQ(PageLabels::letters(53), "AAA");
    EXPECT_EQ(PageLabels::number(28, Style::lettersLower), "bb");
    // a stored number cannot make a label of gigabytes
    EXPECT_EQ(PageLabels::letters(26 * PageLabels::maxLetterRepeat).size(), PageLabels::maxLetterRepeat);
    EXPECT_EQ(PageLabels::letters(26 * PageLabels::maxLetterRepeat + 1), "260001");
    EXPECT_EQ(PageLabels::letters(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
}

// `normalized` drops ranges with negative starts or starts at or past the page count, sorts by
// start, keeps the last of ranges sharing a start (the reverse of `label`), and puts a plain
// decimal range at page 0 when none starts there.
TEST(PageLabels, NormalizesForADocument)
{
    const PageLabelRange plain{0, Style::numbers, "", 1};
    EXPECT_EQ(PageLabels::normalized({}, 10), std::vector{plain});
    // Even with zero pages, a range at page 0 is always present.
    EXPECT_EQ(PageLabels::normalized({}, 0), std::vector{plain});
    const PageLabelRange late{12, Style::romanUpper, "p", 3};
    EXPECT_EQ(PageLabels::normalized({late}, 10), std::vector{plain});
    EXPECT_EQ(PageLabels::normalized({late}, 13), (std::vector{plain, late}));
    const PageLabelRange negative{-1, Style::numbers, "", 1};
    const PageLabelRange first{4, Style::numbers, "x", 1};
    const PageLabelRange second{4, Style::lettersLower, "y", 2};
    const PageLabelRange start{0, Style::romanLower, "", 1};
    // "second" replaces "first" at page 4 and "negative" is dropped, leaving start then second.
    EXPECT_EQ(PageLabels::normalized({first, negative, second, start}, 10), (std::vector{start, second}));
    EXPECT_EQ(PageLabels::normalized({first, start}, 0), std::vector{start});
}

TEST(PageLabels, StylesAndStoredForm)
{
    // `pdfName` gives the single-letter style names; `none` has no name, and reading a style back
    // from text is case-sensitive.
    EXPECT_EQ(PageLabels::allStyles.front(), Style::numbers);
    EXPECT_EQ(pdfName(Style::numbers), "D");
    EXPECT_EQ(pdfName(Style::romanUpper), "R");
    EXPECT_EQ(pdfName(Style::romanLower), "r");
    EXPECT_EQ(pdfName(Style::lettersUpper), "A");
    EXPECT_EQ(pdfName(Style::lettersLower), "a");
    EXPECT_EQ(pdfName(Style::none), std::nullopt);
    EXPECT_EQ(pageLabelStyleFromString("lettersLower"), Style::lettersLower);
    EXPECT_EQ(pageLabelStyleFromString("Roman"), std::nullopt);

    // The constructor raises a first number below 1 to 1.
    EXPECT_EQ(PageLabelRange(0, Style::numbers, "", 0).firstNumber, 1);
    EXPECT_EQ(PageLabelRange(0, Style::numbers, "", -5).firstNumber, 1);
    const PageLabelRange range{2, Style::romanUpper, "App-", 4};
    EXPECT_EQ(PageLabelRange::fromJson(range.toJson()), range);
    EXPECT_EQ(range.toJson(),
        nlohmann::json::parse(R"({"startPage":2,"style":"romanUpper","prefix":"App-","firstNumber":4})"));

    // Decoding does not clamp: a stored first number of 0 stays 0 and labels page 0 as "0", and
    // the unknown key "x" is ignored.
    const auto zero = PageLabelRange::fromJson(
        nlohmann::json::parse(R"({"startPage":0,"style":"numbers","prefix":"","firstNumber":0,"x":1})"));
    EXPECT_EQ(zero.firstNumber, 0);
    EXPECT_EQ(PageLabels::label(0, {zero}), "0");

    // An unknown style, a missing prefix, a start stored as text and a null number each fail to
    // decode.
    for (const char *text : {R"({"startPage":0,"style":"Roman","prefix":"","firstNumber":1})",
             R"({"startPage":0,"style":"numbers","firstNumber":1})",
             R"({"startPage":"0","style":"numbers","prefix":"","firstNumber":1})",
             R"({"startPage":0,"style":"numbers","prefix":"","firstNumber":null})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)PageLabelRange::fromJson(nlohmann::json::parse(text)), DecodingError);
    }
}

TEST(PageLabels, HashFollowsEquality)
{
    // The first two ranges are equal and must collapse into one entry, while a different prefix
    // stays apart, giving 2.
    const std::unordered_set<PageLabelRange> set{{0, Style::numbers, "", 1},
        {0, Style::numbers, "", 1},
        {0, Style::numbers, "a", 1}};
    EXPECT_EQ(set.size(), 2u);
}

} // namespace
} // namespace gantrix
