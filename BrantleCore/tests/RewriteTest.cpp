// Tests of Rewrite: replacing matches, runaway patterns, validity and its stored form.
#include "BrantleCore/Rewrite.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

namespace
{

using brantle::Rewrite;

TEST(Rewrite, ReplacesEveryMatchOrLeavesTheLink)
{
    struct Case {
        Rewrite rewrite;
        std::string_view link;
        std::string_view result;
    };
    const Case cases[] = {
        {{"^http:", "https:"}, "http://a.com/", "https://a.com/"},
        {{"a", "o"}, "https://a.com/a/a", "https://o.com/o/o"},
        {{"https://([^/]+)/(.*)", "https://$1/new/$2"}, "https://e.com/x?y=1", "https://e.com/new/x?y=1"},
        {{"(e)(\\.com)", "$0$2\\$"}, "https://e.com/", "https://e.com.com$/"},
        {{"", "x"}, "https://a.com/", "https://a.com/"},
        {{"(", "x"}, "https://a.com/", "https://a.com/"},
        {{"zzz", "y"}, "https://a.com/", "https://a.com/"},
        {{"a\\.com", "a.com"}, "https://a.com/", "https://a.com/"},
        {{"^https:", ""}, "https://a.com/", "https://a.com/"},
        {{"^https:", "/"}, "https://a.com/", "https://a.com/"},
        {{"a\\.com", "a b"}, "https://a.com/", "https://a.com/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rewrite.find + " -> " + c.rewrite.replace);
        const auto link = gantrix::Url::parse(c.link).value();
        EXPECT_EQ(c.rewrite.apply(link).absoluteString(), c.result);
    }
}

// (a+)+$ over 40 a's before a ! backtracks exponentially; apply is expected to give up and return
// the link as given.
TEST(Rewrite, LeavesTheLinkWhenThePatternRunsTooLong)
{
    // a pattern that backtracks without end must not hold the link up for ever
    const Rewrite rewrite{"(a+)+$", "x"};
    const auto link = gantrix::Url::parse("https://e.com/" + std::string(40, 'a') + "!").value();
    EXPECT_EQ(rewrite.apply(link), link);
}

// Validity depends on the find text alone: the replacement "$9 (" names no group and has an open
// bracket in every row, yet ^http: still counts as valid.
TEST(Rewrite, IsValidWhenTheFindTextCompiles)
{
    struct Case {
        std::string_view find;
        bool valid;
    };
    const Case cases[] = {{"^http:", true}, {"", false}, {"(", false}, {"[a-", false}, {"a{2,1}", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.find);
        EXPECT_EQ((Rewrite{std::string(c.find), "$9 ("}.isValid()), c.valid);
    }
}

// Both find and replace must be JSON strings; a missing, null or numeric value throws
// DecodingError.
TEST(Rewrite, ReadsAndWritesBothStrings)
{
    const Rewrite rewrite{"^http:", "https:"};
    EXPECT_EQ(rewrite.toJson(), nlohmann::json::parse(R"({"find":"^http:","replace":"https:"})"));
    EXPECT_EQ(Rewrite::fromJson(rewrite.toJson()), rewrite);
    for (const auto bad : {R"({"find":"a"})", R"({"find":"a","replace":null})", R"({"find":1,"replace":"b"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Rewrite::fromJson(nlohmann::json::parse(bad)), gantrix::DecodingError);
    }
}

} // namespace
