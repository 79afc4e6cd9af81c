// Tests of ShareRequest: the first web or mail link among the items is the one handed over.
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
        {{"file:///etc/hostname", "https://x.org/x"},
            "brantle://open?url=https%3A%2F%2Fx.org%2Fx&from=share",
            "a file before the link is passed over"},
        {{"ftp://x.org/f", "magnet:?xt=1", "mailto:a@b.org", "https://x.org"},
            "brantle://open?url=mailto%3Aa%40b.org&from=share",
            "links of other kinds are passed over, and the first web or mail link wins"},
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
        EXPECT_EQ(ShareRequest::openURL(c.items), c.expected);
    }
}
