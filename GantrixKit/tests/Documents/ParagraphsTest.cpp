// Tests of Paragraphs: joining and splitting lines, headings, hyphen mending and kept lines.
#include "GantrixKit/Documents/Paragraphs.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

namespace gantrix
{
namespace
{

/// Lines 12 points high set one under the other, `space` points apart, all at the same left edge and size.
std::vector<TextLine> stacked(const std::vector<std::string> &texts, double space = 2, double size = 12)
{
    // Each line is 12 points high with its top 12 + `space` below the previous top, starting at
    // 700 with left edge 72.
    std::vector<TextLine> lines;
    double top = 700;
    for (const std::string &text : texts) {
        lines.push_back({text, top, top - 12, 72, size});
        top -= 12 + space;
    }
    return lines;
}

std::vector<std::string> texts(const std::vector<Paragraph> &paragraphs)
{
    std::vector<std::string> result;
    for (const Paragraph &paragraph : paragraphs) {
        result.push_back(paragraph.text);
    }
    return result;
}

using Texts = std::vector<std::string>;

TEST(Paragraphs, JoinsCloseLinesAndDropsBlankOnes)
{
    // `join` trims each line and drops lines of whitespace only; what remains is a paragraph with
    // its text, size and heading flag.
    EXPECT_TRUE(Paragraphs::join({}, {}).empty());
    EXPECT_TRUE(Paragraphs::join(stacked({"", "  ", "\t\xC2\xA0"}), {}).empty());
    EXPECT_EQ(Paragraphs::join(stacked({"  One  "}), {}), (std::vector<Paragraph>{{"One", 12, false}}));
    // a blank line between two close lines does not separate them, and its position is never looked at
    std::vector<TextLine> lines = stacked({"first", "second"});
    // The blank line gets far-off geometry; joining still compares "first" with "second", so blank
    // lines are skipped before any spacing is measured.
    lines.insert(lines.begin() + 1, TextLine{" ", -500, -600, 900, 40});
    EXPECT_EQ(texts(Paragraphs::join(lines, {})), Texts{"first second"});
    // a line break is no blank: such a line is kept
    EXPECT_EQ(Paragraphs::join(stacked({"\n"}), {}).size(), 1u);
}

TEST(Paragraphs, SplitsOnSpacingSizeAndIndent)
{
    struct Case {
        const char *what;
        TextLine second;
        bool continues;
    };
    // the first line: top 700, bottom 688 (12 high), left 72, size 12
    const Case cases[] = {
        {"space 5.8", {"b", 682.2, 670.2, 72, 12}, true},
        {"space 6", {"b", 682, 670, 72, 12}, false},
        {"overlapping", {"b", 695, 683, 72, 12}, true},
        {"size 11", {"b", 686, 674, 72, 11}, true},
        {"size 13.7", {"b", 686, 674, 72, 13.7}, true},
        {"size 14", {"b", 686, 674, 72, 14}, false},
        {"indent 14", {"b", 686, 674, 86, 12}, true},
        {"indent 14.5", {"b", 686, 674, 86.5, 12}, false},
        {"outdented", {"b", 686, 674, 10, 12}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto paragraphs = Paragraphs::join({{"a", 700, 688, 72, 12}, c.second}, {});
        EXPECT_EQ(paragraphs.size(), c.continues ? 1u : 2u);
    }
    // with lines 10 high the indent limit is exactly 12
    EXPECT_EQ(Paragraphs::join({{"a", 700, 690, 0, 12}, {"b", 689, 679, 12, 12}}, {}).size(), 1u);
    EXPECT_EQ(Paragraphs::join({{"a", 700, 690, 0, 12}, {"b", 689, 679, 12.5, 12}}, {}).size(), 2u);
    // a line less than 1 point high counts as 1 point high: up to 0.95 points apart continues it
    EXPECT_EQ(Paragraphs::join({{"a", 700, 700, 0, 12}, {"b", 699.1, 699, 0, 12}}, {}).size(), 1u);
    EXPECT_EQ(Paragraphs::join({{"a", 700, 700, 0, 12}, {"b", 698.9, 698, 0, 12}}, {}).size(), 2u);
}

TEST(Paragraphs, KeepsTheFirstLineSizeAndMarksHeadings)
{
    // Spacing of 20 splits every line, so each paragraph here is one line.
    std::vector<TextLine> lines = stacked({"Title", "body one", "body two"}, 20);
    lines[0].size = 24;
    lines[1].size = 12;
    lines[2].size = 12;
    // The 24-point title before 12-point body text is marked a heading, and each paragraph keeps
    // its first line's size.
    EXPECT_EQ(Paragraphs::join(lines, {}),
        (std::vector<Paragraph>{{"Title", 24, true}, {"body one", 12, false}, {"body two", 12, false}}));

    // A 20-point paragraph after a 10-point one is not marked a heading, and neither is the first.
    lines = stacked({"small", "large"}, 20);
    lines[0].size = 10;
    lines[1].size = 20;
    for (const Paragraph &paragraph : Paragraphs::join(lines, {})) {
        EXPECT_FALSE(paragraph.heading) << paragraph.text;
    }
    // later lines within the tolerance do not change the paragraph's size
    lines = stacked({"a", "b", "c"});
    // The later lines are within the size tolerance, so the paragraph keeps the first line's 12.
    lines[1].size = 13.5;
    lines[2].size = 13.5;
    EXPECT_EQ(Paragraphs::join(lines, {}), (std::vector<Paragraph>{{"a b c", 12, false}}));

    lines = stacked({"a", "b"}, 20);
    // A NaN size is kept as it is in the paragraph and never makes a heading.
    lines[0].size = std::numeric_limits<double>::quiet_NaN();
    const auto paragraphs = Paragraphs::join(lines, {});
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_TRUE(std::isnan(paragraphs[0].size));
    EXPECT_FALSE(paragraphs[0].heading);
}

TEST(Paragraphs, MendsHyphensBeforeLowercase)
{
    struct Case {
        Texts lines;
        bool joinHyphens;
        std::string text;
    };
    // With `joinHyphens`, a line ending in "-" joins the next without the hyphen or a space only
    // when the next line, with leading spaces trimmed, starts with a lowercase letter. Capitals,
    // digits, another hyphen and any other final dash keep the hyphen and a joining space. The
    // multi-byte cases are judged the same way.
    const Case cases[] = {
        {{"exam-", "ple"}, true, "example"},
        {{"exam-", "   ple"}, true, "example"},
        {{"exam-", "ple"}, false, "exam- ple"},
        {{"Jean-", "Paul"}, true, "Jean- Paul"},
        {{"page-", "2"}, true, "page- 2"},
        {{"range\xE2\x80\x93", "over"}, true, "range\xE2\x80\x93 over"},
        {{"stra-",
             "\xC3\x9F"
             "e"},
            true,
            "stra\xC3\x9F"
            "e"},
        {{"na-", "i\xCC\x88ve"}, true, "nai\xCC\x88ve"},
        {{"A-",
             "\xC3\x89"
             "cole"},
            true,
            "A- \xC3\x89"
            "cole"},
        {{"end-", "-dash"}, true, "end- -dash"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ParagraphSettings settings;
        settings.joinHyphens = c.joinHyphens;
        EXPECT_EQ(texts(Paragraphs::join(stacked(c.lines), settings)), Texts{c.text});
    }
}

TEST(Paragraphs, KeepLinesMakesEveryLineAParagraph)
{
    ParagraphSettings settings;
    // With `keepLines`, each non-blank line is its own paragraph; blank lines are still dropped
    // and headings are still marked.
    settings.keepLines = true;
    std::vector<TextLine> lines = stacked({"Head", "", "one", "two"});
    lines[0].size = 20;
    EXPECT_EQ(Paragraphs::join(lines, settings),
        (std::vector<Paragraph>{{"Head", 20, true}, {"one", 12, false}, {"two", 12, false}}));
}

TEST(Paragraphs, SettingsStoredForm)
{
    // The defaults are a gap of 1.45, hyphen joining on and line keeping off.
    const ParagraphSettings defaults;
    EXPECT_EQ(defaults.gap, 1.45);
    EXPECT_TRUE(defaults.joinHyphens);
    EXPECT_FALSE(defaults.keepLines);
    ParagraphSettings changed;
    changed.gap = 2;
    changed.keepLines = true;
    EXPECT_EQ(ParagraphSettings::fromJson(changed.toJson()), changed);
    // All three settings are stored under their own names.
    EXPECT_EQ(changed.toJson(), nlohmann::json::parse(R"({"gap":2,"joinHyphens":true,"keepLines":true})"));
    // Each key is required with its own JSON type: a missing key, a number in place of a bool and
    // text in place of a number all fail.
    for (const char *text : {R"({"gap":1.45})",
             R"({"gap":1.45,"joinHyphens":1,"keepLines":false})",
             R"({"gap":"1","joinHyphens":true,"keepLines":false})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)ParagraphSettings::fromJson(nlohmann::json::parse(text)), DecodingError);
    }
}

} // namespace
} // namespace gantrix
