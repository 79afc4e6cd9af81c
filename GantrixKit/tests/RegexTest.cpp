// Tests of Regex: compiling, UTF-8 byte matches, replacing, escaping and runaway-pattern limits.
#include "GantrixKit/Regex.h"

#include <gtest/gtest.h>

using gantrix::Regex;
using gantrix::RegexFailure;
using gantrix::RegexOptions;

TEST(Regex, CompilesOrSaysWhyNot)
{
    // compile returns an empty result and fills the error text in each case. The patterns are an
    // unclosed group, an unfinished class, a reversed count, a quantifier with nothing before it,
    // a back reference to an unknown name, and a pattern that is not valid UTF-8.
    for (const std::string pattern : {"(", "[a-", "a{2,1}", "*", "(?<n>a)\\k<m>", "\xFF"}) {
        SCOPED_TRACE(pattern);
        std::string error;
        EXPECT_FALSE(Regex::compile(pattern, {}, &error));
        EXPECT_FALSE(error.empty());
    }
    const auto regex = Regex::compile("(a)(b)?");
    ASSERT_TRUE(regex);
    EXPECT_EQ(regex->pattern(), "(a)(b)?");
    // Group 0 is not counted, so "(a)(b)?" reports 2.
    EXPECT_EQ(regex->captureGroupCount(), 2U);
}

TEST(Regex, ReportsMatchesInUtf8Bytes)
{
    const auto regex = Regex::compile("\xF0\x9F\x98\x80x(y)?(z)");
    ASSERT_TRUE(regex);
    const auto search = regex->firstMatch("a\xC3\xA4\xF0\x9F\x98\x80xz!");
    ASSERT_FALSE(search.failure);
    ASSERT_TRUE(search.match);
    const auto &groups = search.match->groups;
    ASSERT_EQ(groups.size(), 3U);
    // Offsets are UTF-8 byte positions with the end exclusive. The text is one byte, a two-byte
    // sequence, a four-byte sequence, then "x", "z" and "!", so the match runs from byte 3 up to 9
    // and "z" covers 8 to 9.
    EXPECT_EQ(groups[0], (gantrix::RegexMatch::Group{3, 9, "\xF0\x9F\x98\x80xz"}));
    // The optional group that took no part is empty rather than an empty-text group.
    EXPECT_FALSE(groups[1]);
    EXPECT_EQ(groups[2], (gantrix::RegexMatch::Group{8, 9, "z"}));

    EXPECT_EQ(regex->matches("nothing here"), false);
    EXPECT_EQ(Regex::compile("ABC", {.caseInsensitive = true})->matches("xabcx"), true);
    // the word boundary of the support report's name search
    const auto name = Regex::compile("\\b" + Regex::escapedPattern("J.R. Mac") + "\\b", {.caseInsensitive = true});
    // escapedPattern keeps the dots literal, so "JxR. Mac" fails, and the closing \b rejects
    // "macx".
    EXPECT_EQ(name->matches("host j.r. mac started"), true);
    EXPECT_EQ(name->matches("host JxR. Mac started"), false);
    EXPECT_EQ(name->matches("host j.r. macx"), false);
}

// "$n" takes the longest group number that exists: with one group "$12" is group 1 then "2", with
// twelve groups it is group 12, and "$123" is group 12 then "3". A leading zero is allowed, an
// absent group gives nothing, and "$" without a digit stays literal. A backslash makes the next
// character literal, a trailing lone backslash is dropped, and empty matches are replaced at every
// position including the end.
TEST(Regex, ReplacesWithTheTemplateRules)
{
    struct Case {
        std::string pattern;
        std::string text;
        std::string replacement;
        std::string expected;
    };
    const Case cases[] = {
        {"^http:", "http://a.com/", "https:", "https://a.com/"},
        {"(a)(b)?", "ab a", "[$1$2]", "[ab] [a]"},
        {"o", "foo", "$", "f$$"},
        {"o", "foo", "$x", "f$x$x"},
        {"o", "foo", "\\$0", "f$0$0"},
        {"o", "foo", "\\\\", "f\\\\"},
        {"b", "abc", "x\\", "axc"},
        {"(o)", "foo", "$1x", "foxox"},
        {"(o)", "foo", "$2", "f"},
        {"(o)", "foo", "$12", "fo2o2"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "abcdefghijkl", "$12|$1|$01|$123", "l|a|a|l3"},
        {"x*", "abc", "-", "-a-b-c-"},
        {"\xC3\xA9", "caf\xC3\xA9 \xC3\xA9t\xC3\xA9", "e", "cafe ete"},
        {"www\\.(example)\\.com", "https://www.example.com/x", "$1.org", "https://example.org/x"},
        {"nomatch", "text", "$1", "text"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern + " -> " + c.replacement);
        const auto regex = Regex::compile(c.pattern);
        ASSERT_TRUE(regex);
        EXPECT_EQ(regex->replaceAll(c.text, c.replacement), c.expected);
    }
}

TEST(Regex, EscapesTextForPatternsAndTemplates)
{
    // For each text, escapedPattern must match it literally inside other text, and escapedTemplate
    // must reproduce it as a replacement, including "$1" and backslashes.
    for (const std::string text : {"a.b*c", "(x)[y]{z}^$|?+\\/", "-#&~: <>=!,\"'%@;`", "plain"}) {
        SCOPED_TRACE(text);
        const auto literal = Regex::compile(Regex::escapedPattern(text));
        ASSERT_TRUE(literal);
        const auto search = literal->firstMatch("<<" + text + ">>");
        ASSERT_TRUE(search.match);
        EXPECT_EQ(search.match->groups[0]->text, text);
        EXPECT_EQ(Regex::compile("(x)")->replaceAll("x", Regex::escapedTemplate(text)), text);
    }
    EXPECT_EQ(Regex::compile("(x)")->replaceAll("x", Regex::escapedTemplate("$1\\n")), "$1\\n");
}

TEST(Regex, StopsRunawayPatternsAndSaysSo)
{
    // Forty "a"s and a final "!" make "(a+)+$" try exponentially many splits before it can fail.
    const std::string text = std::string(40, 'a') + "!";
    auto regex = Regex::compile("(a+)+$");
    ASSERT_TRUE(regex);
    // the default limit alone must end a run that backtracks without end
    const auto search = regex->firstMatch(text);
    EXPECT_EQ(search.failure, RegexFailure::timedOut);
    EXPECT_FALSE(search.match);

    // With a tighter limit, the optional results of matches and replaceAll come back empty instead
    // of false or the unchanged text.
    regex->setTimeLimit(5);
    EXPECT_EQ(regex->matches(text), std::nullopt);
    EXPECT_EQ(regex->replaceAll(text, "x"), std::nullopt);
    // text that is no UTF-8 is a failure too, never a silent change
    EXPECT_EQ(Regex::compile("a")->firstMatch("a\xFF").failure, RegexFailure::failed);
    EXPECT_EQ(Regex::compile("a")->replaceAll("a\xFF", "b"), std::nullopt);
}

// A copy must keep working after its original is destroyed and keep the case-insensitive option;
// assignment replaces the pattern.
TEST(Regex, CopiesStandAlone)
{
    std::optional<Regex> copy;
    {
        const auto original = Regex::compile("b+", {.caseInsensitive = true});
        copy = *original;
    }
    EXPECT_EQ(copy->replaceAll("aBbc", "-"), "a-c");
    Regex assigned = *Regex::compile("x");
    assigned = *copy;
    EXPECT_EQ(assigned.pattern(), "b+");
}
