// Tests of StatusGlyph: the unmarked base, mark descriptions, the punched hole and scaling.
#include "GantrixUI/foundation/StatusGlyph.h"

#include <gtest/gtest.h>

#include "GantrixKit/Copy.h"
#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

// An opaque black square of the given side, carrying the given description.
TemplateImage filled(int side, std::string description)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return TemplateImage{image, std::move(description)};
}

// Truncates the coordinates to a pixel. For example, 14.25 × 2 = 28.5 reads pixel 28.
int alphaAt(const QImage &image, double x, double y)
{
    return qAlpha(image.pixel(static_cast<int>(x), static_cast<int>(y)));
}

} // namespace

TEST(StatusGlyph, WithoutAMarkTheBaseItself)
{
    SeamTestSupport::ensureApplication();
    const TemplateImage base = filled(18, "Brantle");
    const TemplateImage same = StatusGlyph::image(base, std::nullopt);
    // Equal cacheKey values show the base image itself is returned, not a drawn copy.
    EXPECT_EQ(same.image.cacheKey(), base.image.cacheKey());
    EXPECT_EQ(same.description, "Brantle");
}

TEST(StatusGlyph, DescribesTheMark)
{
    SeamTestSupport::ensureApplication();
    using Mark = StatusGlyph::Mark;
    EXPECT_EQ(StatusGlyph::image(filled(18, "Brantle"), Mark::paused).description,
        Copy::MenuBar::marked("Brantle", true));
    EXPECT_EQ(Copy::MenuBar::marked("Brantle", true), "Brantle, paused");
    EXPECT_EQ(StatusGlyph::image(filled(18, "Brantle"), Mark::attention).description, "Brantle, needs attention");
    // An empty base description still gets the mark text, so the result is ", paused".
    EXPECT_EQ(StatusGlyph::image(filled(18, ""), Mark::paused).description, ", paused");
}

TEST(StatusGlyph, PunchesTheHoleAndDrawsTheMarkScaledByHeight)
{
    SeamTestSupport::ensureApplication();
    using Mark = StatusGlyph::Mark;
    for (const int side : {18, 36}) {
        SCOPED_TRACE(side);
        // All positions are given at side 18 and scaled by u. At side 36, u is 2, so the dot test
        // point 14.25 becomes 28.5.
        const double u = side / 18.0;
        const QImage dot = StatusGlyph::image(filled(side, "B"), Mark::attention).image;
        const QImage bars = StatusGlyph::image(filled(side, "B"), Mark::paused).image;
        ASSERT_EQ(dot.size(), QSize(side, side));
        // the dot's centre, the hole's ring around it, and the untouched top-left
        EXPECT_EQ(alphaAt(dot, 14.25 * u, 14.25 * u), 255);
        // This point lies between the dot and the rest of the glyph, inside the punched hole, so
        // it is fully transparent.
        EXPECT_EQ(alphaAt(dot, 10.5 * u, 14 * u), 0);
        EXPECT_EQ(alphaAt(dot, 2 * u, 2 * u), 255);
        // two bars with a gap between them
        EXPECT_EQ(alphaAt(bars, 12.4 * u, 14 * u), 255);
        EXPECT_EQ(alphaAt(bars, 15.4 * u, 14 * u), 255);
        // At side 36 the gap point is 13.9 × 2 = 27.8, which reads pixel 27.
        if (side == 36) {
            // at 18 the gap is narrower than a pixel
            EXPECT_EQ(alphaAt(bars, 13.9 * u, 14 * u), 0);
        }
    }
}
