// Tests of Base64: standard padded encoding and strict decoding.
#include "GantrixKit/Base64.h"

#include <gtest/gtest.h>

TEST(Base64, EncodesStandardAlphabetWithPadding)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    // Lengths 0 to 6 cover each remainder mod 3, so no padding, "==" and "=" all occur;
    // "\xFB\xFF\xBF" yields the two non-alphanumeric letters "+" and "/", and two zero bytes give
    // "AAA=".
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFB\xFF\xBF", 3), "+/+/"},
        {std::string("\0\0", 2), "AAA="},
    };
    // Each case also round-trips: decoding the expected text must give back the bytes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gantrix::base64Encode(c.bytes), c.text);
        const auto decoded = gantrix::base64Decode(c.text);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.bytes);
    }
}

TEST(Base64, DecodeRejectsAnythingButStrictText)
{
    // Rejected: missing or excess padding, whitespace anywhere, the URL-safe letters "-" and "_",
    // and padding at the start or in the middle.
    for (const std::string text :
        {"Zg", "Zg=", "Z===", "Zm9v\n", "Zm9v YmFy", " Zm9v", "Zm9-", "Zm9_", "=Zm9", "Zg==Zg==", "Zm=v", "Zm9v===="}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(gantrix::base64Decode(text));
    }
}
