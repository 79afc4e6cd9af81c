// Tests of ShareRequest: the share program's arguments, and its first link handed over when it is a web or mail link.
#include "BrantleShare/ShareRequest.h"

#include <gtest/gtest.h>

using namespace brantle;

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
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ShareRequest::openURL(c.items,
                      [](const std::string &item) {
                          return item == "notes.txt";
                      }),
            c.expected);
    }
}

TEST(ShareRequest, OptionsCountOnlyBeforeTheFirstItem)
{
    using A = ShareRequest::Arguments;
    struct Case {
        std::vector<std::string> args;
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
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(ShareRequest::arguments(c.args), c.expected);
    }
}
