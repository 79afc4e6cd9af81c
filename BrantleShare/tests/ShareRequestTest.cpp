// Tests of ShareRequest: the share program's arguments, and its first link handed over when it is a web or mail link.
#include "BrantleShare/ShareRequest.h"

#include <gtest/gtest.h>

using namespace brantle;

// The lambda tells openURL which items name an existing file. Only "notes.txt" does, so
// "docs/missing.txt" counts as text and is passed over, while "notes.txt" ends the search before
// the later link.
TEST(ShareRequest, HandsOverTheFirstWebOrMailLinkAmongTheItems)
{
    struct Case {
        std::vector<std::string> items;
        std::optional<std::string> expected;
        const char *why;
    };
    const Case cases[] = {
        {{"hello", "https://x.org/a?b=1"},
            "brantle://open?url=https%3A%2F%2Fx.org%2Fa%3Fb%3D1&from=share",
            "text before the link is passed over"},
        {{"https://1.example", "https://2.example"},
            "brantle://open?url=https%3A%2F%2F1.example&from=share",
            "only the first link"},
        {{"file:///x/a.pdf"}, std::nullopt, "a shared file is not handed over"},
        {{"file:///etc/hostname", "https://x.org/x"}, std::nullopt, "a file first: no later link stands in for it"},
        {{"/home/ada/a b.pdf", "https://x.org/x"}, std::nullopt, "a file named by its path is a shared file too"},
        {{"notes.txt", "https://x.org/z"}, std::nullopt, "so is a file named by a path from the current folder"},
        {{"docs/missing.txt", "https://x.org/z"},
            "brantle://open?url=https%3A%2F%2Fx.org%2Fz&from=share",
            "a path to no file is text"},
        {{"ftp://x.org/f", "mailto:a@b.org"}, std::nullopt, "a link of another kind first"},
        {{"file:///x/a.pdf", "ftp://x.org/f"}, std::nullopt, "no web or mail link among several links"},
        {{"HTTPS://X.ORG"}, "brantle://open?url=HTTPS%3A%2F%2FX.ORG&from=share", "an upper-case scheme"},
        {{"mailto:a@b.org"}, "brantle://open?url=mailto%3Aa%40b.org&from=share", "a mail link"},
        {{"just some text"}, std::nullopt, "plain text only"},
        {{"Re: lunch", "https://x.org"},
            "brantle://open?url=https%3A%2F%2Fx.org&from=share",
            "text that only looks like it has a scheme"},
        {{"https://x.org/caf\xC3\xA9"},
            "brantle://open?url=https%3A%2F%2Fx.org%2Fcaf\xC3\xA9&from=share",
            "letters outside ASCII"},
        {{}, std::nullopt, "no items"},
    };
    for (const auto &c : cases) {
        // Names the failing case by its reason.
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ShareRequest::openURL(c.items,
                      [](const std::string &item) {
                          return item == "notes.txt";
                      }),
            c.expected);
    }
}

// "-h" and "--help" set help only while no item has been seen. Only the first "--" is dropped:
// {"--", "-h", "--"} yields items {"-h", "--"} and no help.
TEST(ShareRequest, OptionsCountOnlyBeforeTheFirstItem)
{
    using A = ShareRequest::Arguments;
    struct Case {
        std::vector<std::string> args;
        // An Arguments value holds whether help was asked for, then the items in order.
        A expected;
    };
    const Case cases[] = {
        {{"-h"}, A{true, {}}},
        {{"--help"}, A{true, {}}},
        {{"https://alpha.example/x", "-h"}, A{false, {"https://alpha.example/x", "-h"}}},
        {{"notes.txt", "-h", "https://alpha.example/y"}, A{false, {"notes.txt", "-h", "https://alpha.example/y"}}},
        {{"https://alpha.example/x", "--help", "--"}, A{false, {"https://alpha.example/x", "--help", "--"}}},
        {{"--", "-h", "--"}, A{false, {"-h", "--"}}},
        {{"--"}, A{false, {}}},
        {{}, A{false, {}}},
    };
    for (const auto &c : cases) {
        // The case is named by its printed arguments, since it carries no reason.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(ShareRequest::arguments(c.args), c.expected);
    }
}

TEST(ShareRequest, InputLinesSkipOnlyTheLinesTooLongForALink)
{
    using Skipped = ShareRequest::SkippedLine;
    constexpr std::size_t most = ShareRequest::InputLines::maxLineBytes;
    const std::string link = "https://after.example/";
    // A line of exactly maxLineBytes is kept. "over" is longer than that by its prefix, so it is
    // skipped.
    const std::string longest(most, 'a');
    const std::string over = "https://over.example/" + std::string(most, 'b');
    // A skipped line reports only its first startBytes bytes.
    const std::string overStart = over.substr(0, ShareRequest::InputLines::startBytes);
    struct Case {
        const char *name;
        std::string input;
        std::vector<std::string> lines;
        std::vector<Skipped> skipped;
    };
    const std::vector<Case> cases{
        {"lines, a carriage return dropped", "text\r\n" + link + "\n\nlast", {"text", link, "", "last"}, {}},
        {"the longest line is kept", longest + "\n" + link, {longest, link}, {}},
        {"a longer one is skipped and the next read on",
            over + "\r\n" + link + "\n",
            {link},
            {{1, over.size() + 1, overStart}}},
        {"several skipped, each counted",
            "a\n" + over + "\n" + over + "\n" + link,
            {"a", link},
            {{2, over.size(), overStart}, {3, over.size(), overStart}}},
        {"a last line without its end is skipped too", link + "\n" + over, {link}, {{2, over.size(), overStart}}},
    };
    // the same whatever pieces the input arrives in
    for (const std::size_t pieceSize : {std::size_t{1} << 20, std::size_t{65536}, std::size_t{7}}) {
        // The input is fed in pieces of 1 MiB, 64 KiB and 7 bytes. A line, or a "\r\n" pair, may
        // then be split across add calls, yet the results must match.
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(pieceSize));
            // Each case gets its own InputLines. finish is needed to close an unterminated last
            // line: "last" and the trailing long line appear only after it.
            ShareRequest::InputLines input;
            for (std::size_t at = 0; at < c.input.size(); at += pieceSize) {
                input.add(std::string_view(c.input).substr(at, pieceSize));
            }
            input.finish();
            EXPECT_EQ(input.lines(), c.lines);
            EXPECT_EQ(input.skipped(), c.skipped);
        }
    }
}

TEST(ShareRequest, ASkippedLineIsToldWithItsStartEscaped)
{
    const ShareRequest::SkippedLine line{3, 200000, "https://x.example/\x1b]0;owned\x07\u202e\n"};
    EXPECT_EQ(ShareRequest::skippedNotice(line),
        R"(line 3 of the input (200,000 bytes, starting "https://x.example/\x1b]0;owned\x07\u202e\x0a") is longer )"
        "than any link and was skipped");
}
