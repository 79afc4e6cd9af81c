// Tests of CSV: reading fields, quotes and line ends, writing cells and rows, and round trips.
#include "GantrixKit/Documents/CSV.h"

#include <string_view>

#include <gtest/gtest.h>

namespace gantrix
{
namespace
{

TEST(CSV, ReadsRowsFieldsQuotesAndLineEnds)
{
    struct Case {
        std::string_view text;
        CSV::Table table;
    };
    const Case cases[] = {
        {"", {}},
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"a,", {{"a", ""}}},
        {"a,\n", {{"a", ""}}},
        {"\n", {{""}}},
        {"a\n\nb", {{"a"}, {""}, {"b"}}},
        {"x\ry", {{"x"}, {"y"}}},
        {"x\r\ny", {{"x"}, {"y"}}},
        {"x\n\ry", {{"x"}, {""}, {"y"}}},
        {"\"x\"\"y\"", {{"x\"y"}}},
        {"\"a,b\"", {{"a,b"}}},
        {"ab\"c,d\"e", {{"abc,de"}}},
        {"a\n\"\"", {{"a"}}},
        {"a\n\n", {{"a"}, {""}}},
        {"\"line\r\nbreak\",2", {{"line\r\nbreak", "2"}}},
        // an unterminated quote runs to the end, line ends included
        {"a,\"b\nc", {{"a", "b\nc"}}},
        // a byte order mark in front is no part of the first field; elsewhere it is text
        {"\xEF\xBB\xBF"
         "a,b",
            {{"a", "b"}}},
        {"a,\xEF\xBB\xBF"
         "b",
            {{"a",
                "\xEF\xBB\xBF"
                "b"}}},
        {"é,\"ü\"", {{"é", "ü"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        EXPECT_EQ(CSV::parse(c.text), c.table);
    }
}

TEST(CSV, WritesCellsAndRows)
{
    EXPECT_EQ(CSV::cell(""), "");
    EXPECT_EQ(CSV::cell(" padded "), " padded ");
    EXPECT_EQ(CSV::cell("a\rb"), "\"a\rb\"");
    EXPECT_EQ(CSV::text({}), "");
    EXPECT_EQ(CSV::text({{}}), "\r\n");
    EXPECT_EQ(CSV::text({{"a b", "x,y", "say \"hi\"", "", "l1\r\nl2"}, {"z"}}),
        "a b,\"x,y\",\"say \"\"hi\"\"\",,\"l1\r\nl2\"\r\nz\r\n");
}

TEST(CSV, ReadsBackWhatItWrites)
{
    const CSV::Table table{{"a b", "x,y", "\"", "", "l1\r\nl2", "\r", "\n\n"}, {}, {""}, {"", ""}, {"é"}};
    CSV::Table expected = table;
    // a row without fields reads back as one empty field
    expected[1] = {""};
    EXPECT_EQ(CSV::parse(CSV::text(table)), expected);
}

} // namespace
} // namespace gantrix
