// Tests of ShareRequest: only the first link is handed over, and only when it is web or mail.
#include "BrantleShare/ShareRequest.h"

#include <gtest/gtest.h>

using namespace brantle;

TEST(ShareRequest, HandsOverOnlyTheFirstLinkWhenItIsWebOrMail)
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
        {{"file:///x/a.pdf", "https://x.org"}, std::nullopt, "a refused first link ends the request"},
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
