// Tests of PageMarks: chosen pages, placeholders, Bates and line numbers, placement, stored form.
#include "GantrixKit/Documents/PageMarks.h"

#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

namespace gantrix
{
namespace
{

using json = nlohmann::json;
using Content = PageMark::Content;
using Role = PageMark::Role;
using Slot = PageMark::Slot;

// Only `pages` matters to these cases; the text, role and slot are fixed placeholders.
PageMark onPages(std::string pages)
{
    PageMark mark({Content::Text{"x"}}, Role::header, Slot::topLeft);
    mark.pages = std::move(pages);
    return mark;
}

// `pages` reads one-based page text into zero-based positions, sorted and without duplicates;
// blank text means every page, and a count of zero or less then gives none. Any item that is
// unreadable or outside 1 to count makes the whole result absent, as does "1" with a negative
// count.
TEST(PageMarks, ChoosesPagesFromThePageText)
{
    using Positions = std::vector<std::int64_t>;
    struct Case {
        std::string pages;
        std::int64_t count;
        std::optional<Positions> positions;
    };
    const Case cases[] = {
        {"", 3, Positions{0, 1, 2}},
        {" \t", 3, Positions{0, 1, 2}},
        {"", 0, Positions{}},
        {"", -2, Positions{}},
        {"3, 1-2, 2", 5, Positions{0, 1, 2}},
        {"2-", 5, Positions{1, 2, 3, 4}},
        {"4-5, 1-2, 2-4", 5, Positions{0, 1, 2, 3, 4}},
        {"0", 5, std::nullopt},
        {"9", 5, std::nullopt},
        {"x", 5, std::nullopt},
        {",", 5, std::nullopt},
        {"1", -1, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.pages << "\" of " << c.count);
        EXPECT_EQ(PageMarks::pages(onPages(c.pages), c.count), c.positions);
    }
    // overlapping long ranges cost no more than their union
    EXPECT_EQ(PageMarks::pages(onPages("1-, 1-, 1-"), 100000)->size(), 100000u);
}

// `text` fills {page}, {pages}, {file} and {date}; {page} is the zero-based index plus 1 unless a
// label is given; other or differently cased braces stay as written. Each placeholder is replaced
// once, from left to right, so the index 0 case turns "{page}{page}" into "11".
TEST(PageMarks, FillsPlaceholdersInOrder)
{
    struct Case {
        std::string_view templateText;
        std::optional<std::string> label;
        std::string_view file;
        std::string expected;
    };
    const Case cases[] = {
        {"Page {page} of {pages}", std::nullopt, "f", "Page 1 of 12"},
        {"Page {page} of {pages}", "iv", "f", "Page iv of 12"},
        {"no placeholder {PAGE} {x}", std::nullopt, "f", "no placeholder {PAGE} {x}"},
        {"{file}: {date} {page}{page}", std::nullopt, "a.pdf", "a.pdf: 2024-05-01 11"},
        // the label's own placeholders are filled; the file text is never searched
        {"{page}", "{pages}/{date}/{file}", "{page}", "12/2024-05-01/{page}"},
        {"{file}", std::nullopt, "{date}", "{date}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.templateText);
        EXPECT_EQ(PageMarks::text(c.templateText, 0, 12, "2024-05-01", c.file, c.label), c.expected);
    }
    // The largest index plus 1 prints as 9223372036854775808, beyond 64-bit signed, so the page
    // number is formed without signed overflow.
    EXPECT_EQ(PageMarks::text("{page}", std::numeric_limits<std::int64_t>::max(), 1, "", "", std::nullopt),
        "9223372036854775808");
}

TEST(PageMarks, WritesBatesNumbers)
{
    // The number is start plus index, 1 + 41 = 42, padded with zeros to the digit count between
    // prefix and suffix.
    EXPECT_EQ(PageMarks::bates("ABC", 6, 1, "", 41), "ABC000042");
    EXPECT_EQ(PageMarks::bates("ABC", 20, 1, "", 41), "ABC000000000042");
    EXPECT_EQ(PageMarks::bates("ABC", 1, 1, "", 41), "ABC42");
    // A digit count below 1 pads nothing: 7 + 0 gives "7-X".
    EXPECT_EQ(PageMarks::bates("", -4, 7, "-X", 0), "7-X");
    // Padding counts the minus sign: "-5" is two characters, so one zero goes in front to make
    // three, giving "0-5".
    EXPECT_EQ(PageMarks::bates("B", 3, -5, "", 0), "B0-5");
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Max plus max is 18446744073709551614, so the sum is formed in a wider unsigned range.
    EXPECT_EQ(PageMarks::bates("", 0, max, "", max), "18446744073709551614");
}

TEST(PageMarks, NumbersLines)
{
    using Lines = std::vector<PageMarks::NumberedLine>;
    EXPECT_EQ(PageMarks::lineNumbers(5, 2, true, 99), (Lines{{1, 2}, {3, 4}}));
    EXPECT_EQ(PageMarks::lineNumbers(5, 2, false, 3), (Lines{{0, 4}, {2, 6}, {4, 8}}));
    // An `every` of 0 acts as 1.
    EXPECT_EQ(PageMarks::lineNumbers(3, 0, true, 0), (Lines{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(PageMarks::lineNumbers(3, 1, false, 10), (Lines{{0, 11}, {1, 12}, {2, 13}}));
    EXPECT_TRUE(PageMarks::lineNumbers(-3, 1, true, 0).empty());
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Numbering from max - 2 keeps max - 1 and max and drops the third line instead of wrapping.
    EXPECT_EQ(PageMarks::lineNumbers(3, 1, false, max - 2), (Lines{{0, max - 1}, {1, max}}));
}

// The origin is the rectangle's lower-left corner, with y rising from the page bottom. For a 100 ×
// 20 box on a 612 × 792 page with margin 36: left x is 36, centre x is (612 − 100) / 2 = 256,
// right x is 612 − 36 − 100 = 476; top y is 792 − 36 − 20 = 736, middle y is (792 − 20) / 2 = 386,
// and bottom y is 36.
TEST(PageMarks, PlacesTheRectangle)
{
    struct Case {
        Slot slot;
        PageMarks::Point origin;
    };
    const Case cases[] = {
        {Slot::topLeft, {36, 736}},
        {Slot::topCenter, {256, 736}},
        {Slot::topRight, {476, 736}},
        {Slot::middle, {256, 386}},
        {Slot::bottomLeft, {36, 36}},
        {Slot::bottomCenter, {256, 36}},
        {Slot::bottomRight, {476, 36}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(toString(c.slot));
        EXPECT_EQ(PageMarks::origin(c.slot, 100, 20, {612, 792}, 36), c.origin);
    }
}

TEST(PageMarks, MakesMarksWithTheirDefaults)
{
    const PageMark plain({Content::Text{"t"}}, Role::footer, Slot::bottomCenter);
    EXPECT_EQ(plain.size, 10);
    EXPECT_EQ(plain.color, 0x333333u);
    EXPECT_EQ(plain.opacity, 1);
    EXPECT_EQ(plain.angle, 0);
    EXPECT_FALSE(plain.behind);
    EXPECT_EQ(plain.margin, 36);
    EXPECT_EQ(plain.pages, "");

    // `pageNumbers` is the plain constructor with the page number role and no other change.
    const PageMark numbers = PageMark::pageNumbers("{page}", Slot::bottomRight);
    PageMark expected({Content::Text{"{page}"}}, Role::pageNumber, Slot::bottomRight);
    EXPECT_EQ(numbers, expected);

    // `watermark` differs from the plain defaults only in the fields set below.
    const PageMark watermark = PageMark::watermark("DRAFT");
    expected = PageMark({Content::Text{"DRAFT"}}, Role::watermark, Slot::middle);
    expected.size = 72;
    expected.color = 0x8A1C1C;
    expected.opacity = 0.18;
    expected.angle = 45;
    expected.behind = true;
    EXPECT_EQ(watermark, expected);

    // Role and slot names read back only in their exact spelling.
    EXPECT_EQ(PageMarks::allRoles.size(), 6u);
    EXPECT_EQ(pageMarkRoleFromString("lineNumbers"), Role::lineNumbers);
    EXPECT_EQ(pageMarkRoleFromString("Header"), std::nullopt);
    EXPECT_EQ(pageMarkSlotFromString("bottomCenter"), Slot::bottomCenter);
    EXPECT_EQ(pageMarkSlotFromString("center"), std::nullopt);
}

TEST(PageMarks, StoresEveryContentCase)
{
    const Content contents[] = {
        {Content::Text{"Page {page}"}},
        {Content::Bates{"ABC", 6, 1, "-x"}},
        {Content::LineNumbers{5, true}},
        {Content::Picture{{0x89, 0x50, 0x00, 0xFF}, 0.5}},
    };
    for (const Content &content : contents) {
        SCOPED_TRACE(content.name());
        PageMark mark(content, Role::bates, Slot::topRight);
        mark.pages = "1-2";
        mark.behind = true;
        // Each content case must survive a full round trip through JSON text.
        EXPECT_EQ(PageMark::fromJson(json::parse(mark.toJson().dump())), mark);
    }
    // The stored form has every field; the colour 0x8A1C1C is stored as the decimal integer
    // 9051164, and text content keeps its value under "_0".
    EXPECT_EQ(PageMark::watermark("W").toJson(), json::parse(R"({"content":{"text":{"_0":"W"}},"role":"watermark",
        "slot":"middle","size":72,"color":9051164,"opacity":0.18,"angle":45,"behind":true,"margin":36,"pages":""})"));
    // Picture bytes are stored as base64, so 1, 2, 3 become "AQID".
    EXPECT_EQ((Content{Content::Picture{{1, 2, 3}, 2}}.toJson()),
        json::parse(R"({"picture":{"_0":"AQID","scale":2}})"));
    EXPECT_EQ((Content{Content::Bates{"p", 3, 1, "s"}}.toJson()),
        json::parse(R"({"bates":{"prefix":"p","digits":3,"start":1,"suffix":"s"}})"));
    // Keys beside the single content case are ignored.
    EXPECT_EQ(Content::fromJson(json::parse(R"({"text":{"_0":"a"},"other":1})")), (Content{Content::Text{"a"}}));
}

TEST(PageMarks, RefusesIncompleteStoredForms)
{
    // Content is stored as exactly one key naming its case; two keys or none fail as
    // `typeMismatch` with this exact message.
    for (const char *text : {R"({"text":{"_0":"a"},"bates":{"prefix":"","digits":1,"start":1,"suffix":""}})", "{}"}) {
        SCOPED_TRACE(text);
        try {
            (void)Content::fromJson(json::parse(text));
            ADD_FAILURE() << "no error";
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
            EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.");
        }
    }
    json stored = PageMark::pageNumbers("{page}", Slot::topCenter).toJson();
    stored.erase("pages");
    // A mark without "pages" does not decode.
    EXPECT_THROW((void)PageMark::fromJson(stored), DecodingError);
    // Bad base64, a missing scale, a fractional `every` and a missing suffix each fail to decode.
    for (const char *text : {R"({"picture":{"_0":"AQ I=","scale":1}})",
             R"({"picture":{"_0":"AQID"}})",
             R"({"lineNumbers":{"every":1.5,"restartEachPage":true}})",
             R"({"bates":{"prefix":"","digits":1,"start":1}})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)Content::fromJson(json::parse(text)), DecodingError);
    }
    stored = PageMark::pageNumbers("{page}", Slot::topCenter).toJson();
    // An unknown slot name and a negative colour are refused on decoding too.
    stored["slot"] = "center";
    EXPECT_THROW((void)PageMark::fromJson(stored), DecodingError);
    stored["slot"] = "topCenter";
    stored["color"] = -1;
    EXPECT_THROW((void)PageMark::fromJson(stored), DecodingError);
}

} // namespace
} // namespace gantrix
