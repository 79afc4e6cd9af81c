// Tests of Look: continuous corners, capsule fallbacks, inner borders, kept shadows, elided text.
#include "GantrixUI/foundation/Look.h"

#include <cmath>

#include <gtest/gtest.h>

#include <QPainter>

#include "SeamTestSupport.h"

using namespace gantrix;

// The path from continuousRoundedRect reaches the rectangle's left and bottom edges exactly. It
// holds the centre and a point half a pixel under the middle of the top edge, but not the points
// one pixel in from two opposite corners.
TEST(Look, ContinuousCornersStayInsideTheRectangle)
{
    const QRectF rect(10, 20, 200, 100);
    const QPainterPath path = Look::continuousRoundedRect(rect, 14);
    EXPECT_NEAR(path.boundingRect().left(), rect.left(), 1e-9);
    EXPECT_NEAR(path.boundingRect().bottom(), rect.bottom(), 1e-9);
    EXPECT_TRUE(path.contains(rect.center()));
    EXPECT_TRUE(path.contains(QPointF(rect.center().x(), rect.top() + 0.5)));
    EXPECT_FALSE(path.contains(rect.topLeft() + QPointF(1, 1))) << "the corner is cut";
    EXPECT_FALSE(path.contains(rect.bottomRight() - QPointF(1, 1)));
    // the corner's middle sits where a circular corner's would, within a hundredth of the radius
    const double diagonal = 14 * (1 - 1 / std::sqrt(2.0));
    // With radius 14, a circular corner crosses its diagonal 14·(1 − 1/√2) ≈ 4.10 from each edge.
    // So the path must hold the point 4.40 in on both axes and leave out the one 3.80 in.
    EXPECT_TRUE(path.contains(rect.topLeft() + QPointF(diagonal + 0.3, diagonal + 0.3)));
    EXPECT_FALSE(path.contains(rect.topLeft() + QPointF(diagonal - 0.3, diagonal - 0.3)));
}

TEST(Look, SmallShapesFallBackToCapsulesAndBordersSitInside)
{
    // This 128 by 26 rectangle has a radius of 13, half its height, so no straight side is left on
    // either end.
    const QRectF pill(0, 0, 128, 26);
    const QPainterPath capsule = Look::continuousRoundedRect(pill, 13);
    EXPECT_EQ(capsule.boundingRect(), pill);
    // The point (1, 13) sits one pixel from the left end at mid-height, and it is inside only if
    // that end is a full half circle.
    EXPECT_TRUE(capsule.contains(QPointF(1, 13)));
    EXPECT_EQ(Look::capsule(pill).boundingRect(), pill);

    // Bounds of (1, 1, 98, 58) show that the path runs half the border width of 2 inside each
    // edge, so a stroke of width 2 along it ends at the rectangle's edge.
    const QPainterPath border = Look::innerBorder(QRectF(0, 0, 100, 60), 14, 2);
    EXPECT_EQ(border.boundingRect(), QRectF(1, 1, 98, 58));
    // A radius of zero still gives the full square.
    EXPECT_EQ(Look::continuousRoundedRect(QRectF(0, 0, 50, 50), 0).boundingRect(), QRectF(0, 0, 50, 50));
}

TEST(Look, ShadowsAreBlurredAroundTheShapeAndKept)
{
    SeamTestSupport::ensureApplication();
    const ShadowSpec shadow = softShadow(Qt::black);
    const QImage image = Look::shadowImage(QSizeF(40, 30), 8, shadow, 1);
    // three sigmas (sigma = radius / 2 = 4) of margin on every side
    EXPECT_EQ(image.size(), QSize(40 + 24, 30 + 24));
    // The middle carries the full strength expected of softShadow: 0.35 of 255 ≈ 89, give or take
    // 3.
    const int centre = qAlpha(image.pixel(image.width() / 2, image.height() / 2));
    EXPECT_NEAR(centre, 0.35 * 255, 3);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // Column 12 is where the shape begins after the 12-pixel margin, so the shadow there is partly
    // faded.
    const int edge = qAlpha(image.pixel(12, image.height() / 2));
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, centre) << "the edge is soft";
    // The same arguments give an image with the same cacheKey, so the first image was kept and
    // handed back.
    EXPECT_EQ(Look::shadowImage(QSizeF(40, 30), 8, shadow, 1).cacheKey(), image.cacheKey());
    Look::releaseCachedImages();
    EXPECT_NE(Look::shadowImage(QSizeF(40, 30), 8, shadow, 1).cacheKey(), image.cacheKey()) << "made again";
    // a shadow bigger than what is kept is drawn each time instead of pushing every other one out
    const QImage huge = Look::shadowImage(QSizeF(2000, 1200), 8, shadow, 2);
    EXPECT_NE(Look::shadowImage(QSizeF(2000, 1200), 8, shadow, 2).cacheKey(), huge.cacheKey());

    QImage canvas(80, 80, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // The shadow colour is Surface::shadow resolved for the dark ColorScheme, and the middle of
    // the 40 by 40 square, at (40, 40), is read afterwards.
    Look::paintShadow(painter, QRectF(20, 20, 40, 40), 8, softShadow(Surface::shadow().resolve(ColorScheme::dark)));
    // The painter is ended before the pixel is read, so all of its drawing has reached the canvas.
    painter.end();
    EXPECT_EQ(qAlpha(canvas.pixel(40, 40)), 0) << "the dark appearance's shadow colour is clear";
}

TEST(Look, ElidedTextKeepsToItsLines)
{
    SeamTestSupport::ensureApplication();
    const QFont font = Font::plain13();
    const QString longText = QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen "
                                            "fourteen fifteen sixteen seventeen eighteen nineteen twenty");
    // At most two lines, each 120 wide, are returned. The last ends in the ellipsis U+2026, while
    // the first starts at the text's beginning and carries none.
    const QStringList two = Look::ElidedText::lines(longText, font, 120, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_TRUE(two[1].endsWith(QChar(0x2026)));
    EXPECT_TRUE(two[0].startsWith(QStringLiteral("one")));
    EXPECT_FALSE(two[0].endsWith(QChar(0x2026)));

    // Text that fits comes back as one line, however many lines are allowed.
    EXPECT_EQ(Look::ElidedText::lines(QStringLiteral("short"), font, 120, 3), QStringList{QStringLiteral("short")});
    // With Qt::ElideMiddle, the path keeps its head and its tail and loses its middle.
    const QStringList middle = Look::ElidedText::lines(QStringLiteral("/home/someone/a/long/folder/name/file.txt"),
        font,
        100,
        1,
        Qt::ElideMiddle);
    ASSERT_EQ(middle.size(), 1);
    EXPECT_TRUE(middle[0].startsWith(QStringLiteral("/ho")));
    EXPECT_TRUE(middle[0].endsWith(QStringLiteral("txt")));
    // Allowing zero lines gives an empty list.
    EXPECT_TRUE(Look::ElidedText::lines(longText, font, 120, 0).isEmpty());
}
