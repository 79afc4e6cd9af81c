// Tests of WordDiff: splitting at white space, changed stretches and the table-size limit.
#include "GantrixKit/Documents/WordDiff.h"

#include <gtest/gtest.h>

namespace gantrix
{
namespace
{

using Kind = WordDiff::Change::Kind;
using Changes = std::vector<WordDiff::Change>;
using Words = std::vector<std::string>;

TEST(WordDiff, SplitsAtUnicodeWhiteSpace)
{
    struct Case {
        std::string_view text;
        Words words;
    };
    const Case cases[] = {
        {"", {}},
        {"  \t\n", {}},
        {"hello   \nworld", {"hello", "world"}},
        {" lead, trail. ", {"lead,", "trail."}},
        {"no\xC2\xA0"
         "break\xE2\x80\x83"
         "em\xE3\x80\x80"
         "ideo\xE2\x80\xA8"
         "line\xC2\x85"
         "next",
            {"no", "break", "em", "ideo", "line", "next"}},
        // a zero-width space has no White_Space property
        {"zero\xE2\x80\x8Bwidth", {"zero\xE2\x80\x8Bwidth"}},
        {"bad\xFF byte", {"bad\xFF", "byte"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WordDiff::words(c.text), c.words);
    }
}

TEST(WordDiff, ReportsStretchesBetweenCommonWords)
{
    struct Case {
        const char *old;
        const char *fresh;
        Changes changes;
    };
    const Case cases[] = {
        {"", "", {}},
        {"", "x y z", {{{0, 0}, {0, 3}, Kind::added}}},
        {"x y", "", {{{0, 2}, {0, 0}, Kind::removed}}},
        {"the quick fox", "the slow fox", {{{1, 2}, {1, 2}, Kind::changed}}},
        {"a b c", "a c", {{{1, 2}, {1, 1}, Kind::removed}}},
        // the tie keeps the new word first
        {"a b", "b a", {{{0, 0}, {0, 1}, Kind::added}, {{1, 2}, {2, 2}, Kind::removed}}},
        {"Word", "word", {{{0, 1}, {0, 1}, Kind::changed}}},
        {"end.", "end", {{{0, 1}, {0, 1}, Kind::changed}}},
        {"a x b y c",
            "a b c d",
            {{{1, 2}, {1, 1}, Kind::removed}, {{3, 4}, {2, 2}, Kind::removed}, {{5, 5}, {3, 4}, Kind::added}}},
        // removals and additions between the same two common words form one change
        {"a p q b", "a r b", {{{1, 3}, {1, 2}, Kind::changed}}},
        {"same words here", "same words here", {}},
        // canonically equivalent spellings are the same word
        {"caf\xC3\xA9 au lait", "cafe\xCC\x81 au lait", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.old << " -> " << c.fresh);
        EXPECT_EQ(WordDiff::diff(WordDiff::words(c.old), WordDiff::words(c.fresh)), c.changes);
    }
}

TEST(WordDiff, ComparesWholeListsAboveTheTableLimit)
{
    Words old(2001);
    Words fresh(2000);
    for (std::size_t i = 0; i < old.size(); ++i) {
        old[i] = "w" + std::to_string(i);
    }
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        fresh[i] = "w" + std::to_string(i);
    }
    // 2,001 x 2,000 is past the limit: one change over everything, though only the last word differs
    EXPECT_EQ(WordDiff::diff(old, fresh), (Changes{{{0, 2001}, {0, 2000}, Kind::changed}}));
    EXPECT_TRUE(WordDiff::diff(Words(4001, "x"), Words(4001, "x")).empty());
    EXPECT_EQ(WordDiff::diff(Words(4001, "x"), Words(4001, "y")), (Changes{{{0, 4001}, {0, 4001}, Kind::changed}}));
    // exactly at the limit the table is built
    old.pop_back();
    fresh[1000] = "changed";
    EXPECT_EQ(WordDiff::diff(old, fresh), (Changes{{{1000, 1001}, {1000, 1001}, Kind::changed}}));
    // one list empty never reaches the limit
    EXPECT_EQ(WordDiff::diff({}, Words(5'000'000, "x")), (Changes{{{0, 0}, {0, 5'000'000}, Kind::added}}));
}

TEST(WordDiff, KindsHaveRawValues)
{
    EXPECT_EQ(WordDiff::toString(Kind::added), "added");
    EXPECT_EQ(WordDiff::toString(Kind::removed), "removed");
    EXPECT_EQ(WordDiff::toString(Kind::changed), "changed");
    EXPECT_EQ(WordDiff::changeKindFromString("removed"), Kind::removed);
    EXPECT_EQ(WordDiff::changeKindFromString("Added"), std::nullopt);
}

} // namespace
} // namespace gantrix
