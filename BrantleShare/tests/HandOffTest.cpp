// Tests of HandOff: the whole link in one query value, the own scheme, and only web and mail links.
#include "BrantleShare/HandOff.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BrantleCore/OwnURL.h"
#include "GantrixKit/Bundle.h"

using namespace brantle;

namespace
{

// The information every extension program registers at start; restored after each test.
class HandOffTest : public ::testing::Test
{
protected:
    void TearDown() override { gantrix::Bundle::registerMainInfo(nlohmann::json::object()); }
};

} // namespace

TEST_F(HandOffTest, EncodesTheWholeLinkIntoOneQueryValue)
{
    struct Case {
        std::string_view link;
        std::string_view from;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"https://a.b/c?d=1&e=2#f", "share", "brantle://open?url=https%3A%2F%2Fa.b%2Fc%3Fd%3D1%26e%3D2%23f&from=share"},
        // an escape already in the link is escaped once more, so one decoding restores the link
        {"https://x.org/a%20b", "extension", "brantle://open?url=https%3A%2F%2Fx.org%2Fa%2520b&from=extension"},
        {"mailto:a+b@x.org", "share", "brantle://open?url=mailto%3Aa%2Bb%40x.org&from=share"},
        {"https://x.org/a b", "share", "brantle://open?url=https%3A%2F%2Fx.org%2Fa%20b&from=share"},
        // letters, marks and numbers of any script stay; a symbol is written as its UTF-8 bytes
        {"https://x.org/caf\xC3\xA9-\xE2\x82\xAC_~.",
            "share",
            "brantle://open?url=https%3A%2F%2Fx.org%2Fcaf\xC3\xA9-%E2%82%AC_~.&from=share"},
        {"https://x.org/e\xCC\x81\xD9\xA3",
            "share",
            "brantle://open?url=https%3A%2F%2Fx.org%2Fe\xCC\x81\xD9\xA3&from=share"},
        // the link's text is used as it is, case included
        {"HTTP://X.org", "share", "brantle://open?url=HTTP%3A%2F%2FX.org&from=share"},
        // text that is not UTF-8 cannot be encoded
        {"https://x.org/\xC3", "share", std::nullopt},
        {"https://x.org/\xFF", "share", std::nullopt},
        {"https://x.org/\xED\xA0\x80", "share", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.link));
        EXPECT_EQ(HandOff::makeOpenURL(c.link, c.from, "brantle"), c.expected);
    }
}

TEST_F(HandOffTest, OwnSchemeComesFromTheProgramsInformation)
{
    // nothing registered: the default
    EXPECT_EQ(OwnURL::scheme(), "brantle");
    EXPECT_EQ(HandOff::makeOpenURL("https://x.org", "share"), "brantle://open?url=https%3A%2F%2Fx.org&from=share");

    gantrix::Bundle::registerMainInfo(nlohmann::json{{"BrantleURLScheme", "BRANTLE"}});
    EXPECT_EQ(OwnURL::scheme(), "BRANTLE");
    EXPECT_EQ(HandOff::makeOpenURL("https://x.org", "share"), "BRANTLE://open?url=https%3A%2F%2Fx.org&from=share");

    gantrix::Bundle::registerMainInfo(nlohmann::json{{"BrantleURLScheme", 5}});
    EXPECT_EQ(OwnURL::scheme(), "brantle");

    // a scheme no URL can have gives no URL
    gantrix::Bundle::registerMainInfo(nlohmann::json{{"BrantleURLScheme", "bad scheme"}});
    EXPECT_EQ(OwnURL::scheme(), "bad scheme");
    EXPECT_EQ(HandOff::makeOpenURL("https://x.org", "share"), std::nullopt);
    gantrix::Bundle::registerMainInfo(nlohmann::json{{"BrantleURLScheme", ""}});
    EXPECT_EQ(HandOff::makeOpenURL("https://x.org", "share"), std::nullopt);
}

TEST_F(HandOffTest, OnlyWebAndMailLinksAreHandedOver)
{
    struct Case {
        std::string_view link;
        bool expected;
    };
    const Case cases[] = {
        {"https://x.org", true},
        {"HTTP://x", true},
        {"Https://x.org/a?b#c", true},
        {"MailTo:a@b", true},
        {"file:///x/a.pdf", false},
        {"tel:1", false},
        {"ftp://x", false},
        {"data:text/plain,hi", false},
        {"javascript:alert(1)", false},
        {"x.org/path", false},
        {"", false},
        {"hello", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.link));
        EXPECT_EQ(HandOff::mayHandOff(c.link), c.expected);
    }
}
