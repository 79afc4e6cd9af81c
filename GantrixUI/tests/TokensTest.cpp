// Tests of the design tokens: colours per appearance, accent equality, fonts and shadows.
#include "GantrixUI/foundation/Tokens.h"

#include <gtest/gtest.h>

#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

// Expected channels: red, green and blue as whole numbers from 0 to 255, with alpha as a fraction
// from 0 to 1 so that it can be compared within a tolerance.
struct Rgba {
    int r, g, b;
    double a;
};

// Red, green and blue must match exactly, but alpha may be off by 0.002. That absorbs the rounding
// of an alpha held in 8 bits: 0.92 × 255 = 234.6 rounds to 235, which reads back as 0.9216, only
// 0.0016 away.
void expectColor(const QColor &color, Rgba expected)
{
    EXPECT_EQ(color.red(), expected.r);
    EXPECT_EQ(color.green(), expected.g);
    EXPECT_EQ(color.blue(), expected.b);
    EXPECT_NEAR(color.alphaF(), expected.a, 0.002);
}

} // namespace

TEST(Tokens, ColoursResolveToTheirAppearancesValues)
{
    // Each case pairs a token with the colour it must resolve to under each scheme. The name feeds
    // SCOPED_TRACE, so a failure says which token broke.
    struct Case {
        const char *name;
        const DynamicColor &color;
        Rgba dark;
        Rgba light;
    };
    const Case cases[] = {
        {"Ink.primary", Ink::primary(), {255, 255, 255, 0.92}, {0x17, 0x16, 0x1F, 1.0}},
        {"Ink.danger", Ink::danger(), {0xFF, 0x6B, 0x6B, 1.0}, {0xBE, 0x2E, 0x28, 1.0}},
        {"Surface.shadow", Surface::shadow(), {0, 0, 0, 0.0}, {0x2A, 0x21, 0x60, 0.13}},
        {"Surface.edgeLight", Surface::edgeLight(), {255, 255, 255, 0.12}, {255, 255, 255, 0.95}},
        {"Surface.subtle", Surface::subtle(), {255, 255, 255, 0.09}, {0, 0, 0, 0.05}},
        {"Surface.windowTop", Surface::windowTop(), {0x15, 0x13, 0x2A, 1.0}, {0xF6, 0xF5, 0xFB, 1.0}},
        {"Surface.windowBottom", Surface::windowBottom(), {0x09, 0x08, 0x0F, 1.0}, {0xE8, 0xE6, 0xF0, 1.0}},
        {"danger label", Surface::dangerLabel(), {0, 0, 0, 0.8}, {255, 255, 255, 1.0}},
    };
    // Every token is resolved under both schemes, so a token that only fails in one appearance is
    // still caught.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectColor(c.color.resolve(ColorScheme::dark), c.dark);
        expectColor(c.color.resolve(ColorScheme::light), c.light);
    }
}

TEST(Tokens, AccentsAreEqualByNameAndFollowTheirPair)
{
    const Accent standard(AccentPair::standard());
    // An accent built from a pair takes that pair's name.
    EXPECT_EQ(standard.name, AccentPair::standard().name);
    expectColor(standard.top.resolve(ColorScheme::dark), {0x8F, 0xB8, 0xFF, 1.0});
    expectColor(standard.ink.resolve(ColorScheme::light), {0x25, 0x50, 0xB8, 1.0});

    AccentPair recoloured = AccentPair::standard();
    // Only a colour changes here; the name stays. The accent must still compare equal, because
    // accent equality goes by name alone.
    recoloured.dark.top = 0x123456;
    EXPECT_EQ(Accent(recoloured), standard);
    // A different pair has a different name, so its accent is unequal.
    EXPECT_NE(Accent(AccentPair::brantle()), standard);
    EXPECT_EQ(Accent::forPair(AccentPair::brantle()), Accent(AccentPair::brantle()));

    // The gradient runs straight down the rectangle: from its top (0, 10) to its bottom at y = 10
    // + 30 = 40, with x fixed at the left edge.
    const QLinearGradient gradient = standard.gradient(QRectF(0, 10, 40, 30), ColorScheme::light);
    EXPECT_EQ(gradient.start(), QPointF(0, 10));
    EXPECT_EQ(gradient.finalStop(), QPointF(0, 40));
    // The first stop carries the top colour and the last stop the bottom colour, both resolved for
    // the scheme that was passed in.
    EXPECT_EQ(gradient.stops().front().second, standard.top.resolve(ColorScheme::light));
    EXPECT_EQ(gradient.stops().back().second, standard.bottom.resolve(ColorScheme::light));
}

TEST(Tokens, FontsHaveTheirPixelSizesAndWeights)
{
    // QFont objects need a running application, so one is ensured before any font token is built.
    SeamTestSupport::ensureApplication();
    struct Case {
        const char *name;
        const QFont &font;
        double size;
        int weight;
    };
    const Case cases[] = {
        {"rounded42Bold", Font::rounded42Bold(), 42, QFont::Bold},
        {"rounded12Semibold", Font::rounded12Semibold(), 12, QFont::DemiBold},
        {"system12Medium", Font::system12Medium(), 12, QFont::Medium},
        {"system11Semibold", Font::system11Semibold(), 11, QFont::DemiBold},
        {"plain13", Font::plain13(), 13, QFont::Normal},
        {"plain11_5", Font::plain11_5(), 11.5, QFont::Normal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The size is compared as a fraction within 0.01, so the 11.5-pixel font is checked as
        // 11.5 rather than rounded.
        EXPECT_NEAR(Font::pixelSize(c.font), c.size, 0.01);
        EXPECT_EQ(c.font.weight(), c.weight);
    }
    // Two calls give the same address, so the accessor hands back one shared font and does not
    // build a new one each time.
    EXPECT_EQ(&Font::plain13(), &Font::plain13());
}

TEST(Tokens, ShadowHelpersCarryTheirNumbers)
{
    // The extra parentheses keep the commas inside the braces from splitting the EXPECT_EQ macro's
    // arguments.
    EXPECT_EQ(softShadow(Qt::red), (ShadowSpec{Qt::red, 0.35, 8, 2}));
    EXPECT_EQ(glow(Qt::red), (ShadowSpec{Qt::red, 0.75, 16, 0}));
    // The glow's 0.75 shows up as the alpha of its effective colour.
    EXPECT_NEAR(glow(Qt::red).effectiveColor().alphaF(), 0.75, 0.002);
    // In the dark scheme the danger icon takes exactly the danger ink colour.
    EXPECT_EQ(DangerIconLabelStyle::iconColor(ColorScheme::dark), Ink::danger().resolve(ColorScheme::dark));
}
