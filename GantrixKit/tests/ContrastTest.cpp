// Tests of Contrast: luminance, contrast ratio and channel blending.
#include "GantrixKit/Contrast.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace Contrast = gantrix::Contrast;

TEST(Contrast, LuminanceAndRatio)
{
    // Colours are 0xRRGGBB; white has luminance 1 and black 0.
    EXPECT_DOUBLE_EQ(Contrast::luminance(0xFFFFFF), 1.0);
    EXPECT_DOUBLE_EQ(Contrast::luminance(0x000000), 0.0);
    // the top byte is ignored
    EXPECT_DOUBLE_EQ(Contrast::luminance(0xFF000000), 0.0);
    // below the sRGB threshold the channel is linear: 10/255/12.92 for green
    EXPECT_NEAR(Contrast::luminance(0x000A00), 0.7152 * (10.0 / 255.0 / 12.92), 1e-12);
    // 128/255 is above the threshold, so the power curve applies; for grey the three weights add
    // to one.
    EXPECT_NEAR(Contrast::luminance(0x808080), std::pow((128.0 / 255.0 + 0.055) / 1.055, 2.4), 1e-12);

    struct Case {
        std::uint32_t a;
        std::uint32_t b;
        double ratio;
    };
    // The ratio is symmetric, is 1 for a colour with itself, and is 21 for black on white; grey
    // 0x767676 on white comes to about 4.54.
    const Case cases[] = {
        {0xFFFFFF, 0x000000, 21.0},
        {0x000000, 0xFFFFFF, 21.0},
        {0x3A7BD5, 0x3A7BD5, 1.0},
        {0x767676, 0xFFFFFF, 4.54},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_NEAR(Contrast::ratio(c.a, c.b), c.ratio, 0.005);
    }
}

TEST(Contrast, BlendMixesChannelsAndStaysInRange)
{
    struct Case {
        const char *name;
        std::uint32_t a;
        std::uint32_t b;
        double x;
        std::uint32_t expected;
    };
    // x is the share of a: 1 gives a, 0 gives b; 255 and 0 at 0.5 give 127.5, rounded up to 0x80;
    // 0x10 and 0x20 at 0.5 give 0x18; out-of-range shares still give each channel a byte; NaN
    // gives b.
    const Case cases[] = {
        {"half and half rounds up", 0xFF0000, 0x0000FF, 0.5, 0x800080},
        {"all of a", 0x123456, 0xABCDEF, 1.0, 0x123456},
        {"all of b", 0x123456, 0xABCDEF, 0.0, 0xABCDEF},
        {"top bytes ignored", 0xFF101010, 0xEE202020, 0.5, 0x181818},
        {"beyond one stays within a byte", 0xFFFFFF, 0x000000, 2.0, 0xFFFFFF},
        {"below zero stays within a byte", 0xFFFFFF, 0x000000, -1.0, 0x000000},
        {"no number blends nothing of a", 0xFFFFFF, 0x102030, std::numeric_limits<double>::quiet_NaN(), 0x102030},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Contrast::blend(c.a, c.b, c.x), c.expected);
    }
}
