// Tests of PageRanges: reading range text, its errors, labels, compression verdict, stored cases.
#include "GantrixKit/Documents/PageRanges.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

namespace gantrix
{
namespace
{

using Error = PageRangeError;

// `parse` keeps items in the order written, with duplicates and overlaps left as they are; an open
// end runs to the page count, spaces may surround the dash, a leading plus and leading zeros are
// read, and empty items between commas are skipped. The multi-byte cases are accepted as
// separators or spacing.
TEST(PageRanges, ReadsRangesInTheOrderWritten)
{
    struct Case {
        std::string_view text;
        std::vector<PageRange> ranges;
    };
    const Case cases[] = {
        {"1-3, 7, 10", {{1, 3}, {7, 7}, {10, 10}}},
        {"8-", {{8, 10}}},
        {"2 - 4", {{2, 4}}},
        {"5,5,1-6", {{5, 5}, {5, 5}, {1, 6}}},
        {"+3", {{3, 3}}},
        {"007", {{7, 7}}},
        {"3\xE2\x80\x93"
         "5",
            {{3, 5}}},
        {"3\xE2\x80\x94"
         "5",
            {{3, 5}}},
        {",,2,\t\xC2\xA0"
         "4\xE2\x80\x83,",
            {{2, 2}, {4, 4}}},
        {"4 -  ", {{4, 10}}},
        {"10-10", {{10, 10}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PageRanges::parse(c.text, 10), c.ranges);
    }
}

// Errors come from the first bad item in written order, and `Empty` only when no item is left at
// all.
TEST(PageRanges, FailsWithTheFirstErrorInOrder)
{
    struct Case {
        std::string_view text;
        std::int64_t count;
        Error::Case error;
    };
    const Case cases[] = {
        {"", 10, Error::Empty{}},
        {" \t ", 10, Error::Empty{}},
        {",", 10, Error::Empty{}},
        {", ,", 10, Error::Empty{}},
        {"-5", 10, Error::Unreadable{"-5"}},
        {"1-2-3", 10, Error::Unreadable{"1-2-3"}},
        {"1--2", 10, Error::Unreadable{"1--2"}},
        {"-", 10, Error::Unreadable{"-"}},
        {"3 4", 10, Error::Unreadable{"3 4"}},
        {"x", 10, Error::Unreadable{"x"}},
        {"2a", 10, Error::Unreadable{"2a"}},
        {"+", 10, Error::Unreadable{"+"}},
        {"++2", 10, Error::Unreadable{"++2"}},
        {" 1\xE2\x80\x93x ", 10, Error::Unreadable{"1-x"}},
        {"2\n", 10, Error::Unreadable{"2\n"}},
        {"0", 10, Error::OutOfRange{0, 10}},
        {"11", 10, Error::OutOfRange{11, 10}},
        {"9-12", 10, Error::OutOfRange{12, 10}},
        {"12-9", 10, Error::OutOfRange{12, 10}},
        {"7-3", 10, Error::Backwards{7, 3}},
        {"1", 0, Error::OutOfRange{1, 0}},
        {"x, 0", 10, Error::Unreadable{"x"}},
        {"1-2, 0, x", 10, Error::OutOfRange{0, 10}},
        {"9223372036854775807", 10, Error::OutOfRange{9223372036854775807, 10}},
        {"9223372036854775808", 10, Error::Unreadable{"9223372036854775808"}},
        {"99999999999999999999", 10, Error::Unreadable{"99999999999999999999"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" count " << c.count);
        try {
            (void)PageRanges::parse(c.text, c.count);
            ADD_FAILURE() << "no error";
        } catch (const PageRangeError &error) {
            // The error's name is printed beside a mismatch.
            EXPECT_EQ(error, PageRangeError(c.error)) << error.name();
        }
    }
}

TEST(PageRanges, ListsLabelsAndJudgesCompression)
{
    // `everyPage` makes one single-page range per page, and none for zero or fewer pages.
    EXPECT_EQ(PageRanges::everyPage(3), (std::vector<PageRange>{{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_TRUE(PageRanges::everyPage(0).empty());
    EXPECT_TRUE(PageRanges::everyPage(-1).empty());
    // A single page is labelled by itself, anything wider as "start-end".
    EXPECT_EQ(PageRanges::label({4, 4}), "4");
    EXPECT_EQ(PageRanges::label({2, 9}), "2-9");
    // `keepCompressed` holds only when the second value is below the first; equal or larger gives
    // false.
    EXPECT_FALSE(Verdict::keepCompressed(5, 5));
    EXPECT_FALSE(Verdict::keepCompressed(5, 6));
    EXPECT_TRUE(Verdict::keepCompressed(5, 4));
}

TEST(PageRanges, OutputChoicesAreStoredAsTheirText)
{
    // The lists hold the choices in this order, and names read back only in their exact spelling;
    // empty text is no choice.
    EXPECT_EQ(allPDFCompressions, (std::array{PDFCompression::balanced, PDFCompression::smallest}));
    EXPECT_EQ(allSplitModes, (std::array{SplitMode::everyPage, SplitMode::ranges}));
    EXPECT_EQ(pdfCompressionFromString("smallest"), PDFCompression::smallest);
    EXPECT_EQ(pdfCompressionFromString("Balanced"), std::nullopt);
    EXPECT_EQ(pdfCompressionFromString(""), std::nullopt);
    EXPECT_EQ(splitModeFromString("everyPage"), SplitMode::everyPage);
    EXPECT_EQ(toJson(SplitMode::ranges), nlohmann::json("ranges"));
    EXPECT_EQ(pdfCompressionFromJson(toJson(PDFCompression::balanced)), PDFCompression::balanced);
    // A known kind of value with an unknown name fails as `dataCorrupted`, and a number in place
    // of the name fails as well.
    try {
        (void)splitModeFromJson("pages");
        ADD_FAILURE() << "no error";
    } catch (const DecodingError &error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
    }
    EXPECT_THROW((void)pdfCompressionFromJson(1), DecodingError);
}

} // namespace
} // namespace gantrix
