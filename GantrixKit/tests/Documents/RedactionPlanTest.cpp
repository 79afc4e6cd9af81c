// Tests of RedactionPlan: minimum rectangles, pages and boxes, folded terms and equality.
#include "GantrixKit/Documents/RedactionPlan.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace gantrix
{
namespace
{

TEST(RedactionPlan, AddsOnlyRectanglesOfAtLeastOnePoint)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        PageRect box;
        bool added;
    };
    const Case cases[] = {
        {{0, 0, 0.5, 10}, false},
        {{0, 0, 10, 0}, false},
        {{0, 0, 1, 1}, true},
        {{5, 5, -3, 2}, true},
        {{0, 0, 2, -0.9}, false},
        {{0, 0, nan, 5}, false},
        {{0, 0, 5, nan}, false},
        {PageRect::null(), false},
        {{std::numeric_limits<double>::infinity(), 0, 5, 5}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.x << ' ' << c.box.y << ' ' << c.box.width << ' ' << c.box.height);
        // A new plan for every case, so that a mark kept in one case never adds to the size
        // checked in the next.
        RedactionPlan plan;
        plan.add(1, c.box);
        EXPECT_EQ(plan.marks().size(), c.added ? 1u : 0u);
    }
    // A separate plan reads back the one kept mark: x stays 5 with width -3 rather than becoming x
    // 2 with width 3.
    RedactionPlan plan;
    plan.add(2, {5, 5, -3, 2});
    // stored exactly as given, not standardized
    EXPECT_EQ(plan.marks()[0].box.width, -3);
    EXPECT_EQ(plan.marks()[0].box.x, 5);
}

// rebuiltPages lists each page once and in ascending order, though page 3 was added first and
// three times. boxes keeps duplicates in the order they were added. The term adds no page.
TEST(RedactionPlan, ListsPagesAndBoxes)
{
    RedactionPlan plan;
    EXPECT_TRUE(plan.isEmpty());
    EXPECT_TRUE(plan.rebuiltPages().empty());
    plan.add(3, {0, 0, 10, 10});
    plan.add(1, {1, 1, 10, 10});
    plan.add(3, {2, 2, 10, 10});
    plan.add(3, {0, 0, 10, 10});
    plan.add("term");
    EXPECT_EQ(plan.rebuiltPages(), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(plan.boxes(3), (std::vector<PageRect>{{0, 0, 10, 10}, {2, 2, 10, 10}, {0, 0, 10, 10}}));
    EXPECT_TRUE(plan.boxes(2).empty());
    // Neither -1 nor 4 matches any of the four marks, so the count stays 4. Removing 1 then takes
    // the page-1 mark away and leaves 3 as the only rebuilt page.
    plan.remove(-1);
    plan.remove(4);
    EXPECT_EQ(plan.marks().size(), 4u);
    plan.remove(1);
    EXPECT_EQ(plan.rebuiltPages(), (std::vector<std::int64_t>{3}));
    plan.removeAll();
    EXPECT_TRUE(plan.isEmpty());
}

// Terms are trimmed and kept in a folded form. Every spelling in the loop folds to the same form
// as the first term, so only the first is kept, exactly as it was given.
TEST(RedactionPlan, KeepsTermsOncePerFoldedForm)
{
    RedactionPlan plan;
    // White space alone trims to nothing, so no term is added and the plan stays empty.
    plan.add(" \t\n ");
    EXPECT_TRUE(plan.isEmpty());
    plan.add("Caf\xC3\xA9");
    for (const char *same :
        {"cafe", "caf\xC3\xA9", "CAFE", "\xEF\xBC\xA3\xEF\xBD\x81\xEF\xBD\x86\xEF\xBD\x85", "Cafe\xCC\x81"}) {
        plan.add(same);
    }
    EXPECT_EQ(plan.terms(), std::vector<std::string>{"Caf\xC3\xA9"});
    // Trimming strips the leading and trailing newlines and spaces but keeps the space between the
    // words.
    plan.add("\n  two words \r\n");
    EXPECT_EQ(plan.terms().back(), "two words");

    // Removal is stricter than adding: a plain-letter spelling and a spelling with an extra
    // leading space both leave the terms in place, so the count stays 2.
    plan.remove("cafe");
    plan.remove(" two words");
    EXPECT_EQ(plan.terms().size(), 2u);
    // canonically equal: the decomposed spelling removes the composed term
    plan.remove("Cafe\xCC\x81");
    EXPECT_EQ(plan.terms(), std::vector<std::string>{"two words"});
}

TEST(RedactionPlan, MatchesClearsAndFiltersByFoldedTerms)
{
    // With no terms, nothing matches, every outline entry is kept and clearing returns the info
    // map unchanged.
    RedactionPlan empty;
    EXPECT_FALSE(empty.matches("anything"));
    EXPECT_TRUE(empty.keepsOutlineEntry("anything"));
    const std::map<std::string, std::string> info{{"Title", "My R\xC3\x89SUM\xC3\x89"}, {"Author", "Someone"}};
    EXPECT_EQ(empty.clearing(info), info);

    RedactionPlan plan;
    plan.add("resume");
    // Matching finds the folded term anywhere in the text, whether inside a longer file name or
    // written in full-width letters. A space splitting the word stops the match.
    EXPECT_TRUE(plan.matches("My R\xC3\x89SUM\xC3\x89.pdf"));
    EXPECT_TRUE(plan.matches("\xEF\xBD\x92\xEF\xBD\x85\xEF\xBD\x93\xEF\xBD\x95\xEF\xBD\x8D\xEF\xBD\x85"));
    EXPECT_FALSE(plan.matches("res ume"));
    // An outline entry is dropped when its title matches a term and kept otherwise.
    EXPECT_FALSE(plan.keepsOutlineEntry("R\xC3\xA9sum\xC3\xA9"));
    EXPECT_TRUE(plan.keepsOutlineEntry("Contents"));
    // clearing removes the entries whose value matches a term. The keyOnly case shows that a key
    // equal to a term does not count.
    EXPECT_EQ(plan.clearing(info), (std::map<std::string, std::string>{{"Author", "Someone"}}));
    const std::map<std::string, std::string> keyOnly{{"resume", "plain"}};
    EXPECT_EQ(plan.clearing(keyOnly), keyOnly);

    // a term of marks alone folds to nothing and strikes nothing
    RedactionPlan marksOnly;
    marksOnly.add("\xCC\x81");
    // The lone mark is still listed as a term even though it can never match.
    EXPECT_EQ(marksOnly.terms().size(), 1u);
    EXPECT_FALSE(marksOnly.matches("text"));
}

TEST(RedactionPlan, EqualityFollowsOrderRectanglesAndCanonicalTerms)
{
    // Equality compares terms in order, so the same two terms added in the other order make the
    // plans unequal.
    RedactionPlan a;
    RedactionPlan b;
    a.add("one");
    a.add("two");
    b.add("two");
    b.add("one");
    EXPECT_NE(a, b);

    RedactionPlan c;
    RedactionPlan d;
    // The rectangles are compared in standard form: x 5 with width -3 covers 2 to 5, just like x 2
    // with width 3. The two term spellings are canonically equal, so c and d compare equal until d
    // gains an extra mark.
    c.add(1, {5, 5, -3, 2});
    d.add(1, {2, 5, 3, 2});
    c.add("Caf\xC3\xA9");
    d.add("Cafe\xCC\x81");
    EXPECT_EQ(c, d);
    d.add(2, {0, 0, 1, 1});
    EXPECT_NE(c, d);

    // The null rectangle equals any rectangle with an infinite x whatever its other fields, and it
    // differs from the all-zero rectangle.
    EXPECT_EQ(PageRect::null(), (PageRect{std::numeric_limits<double>::infinity(), 3, 0, 0}));
    EXPECT_NE(PageRect::null(), (PageRect{}));
    // pageRectListsEqual compares page numbers and standardized rectangles pair by pair, so the
    // same area on another page, or a list of another length, is unequal.
    EXPECT_TRUE(pageRectListsEqual({{1, {0, 0, 2, 2}}}, {{1, {2, 2, -2, -2}}}));
    EXPECT_FALSE(pageRectListsEqual({{1, {0, 0, 2, 2}}}, {{2, {0, 0, 2, 2}}}));
    EXPECT_FALSE(pageRectListsEqual({{1, {0, 0, 2, 2}}}, {}));
}

} // namespace
} // namespace gantrix
