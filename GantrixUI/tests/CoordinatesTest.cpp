// Tests of Coordinates: flipping points and rectangles between bottom-up and top-down.
#include "GantrixUI/foundation/Coordinates.h"

#include <gtest/gtest.h>

using namespace gantrix;

TEST(Coordinates, FlipsBetweenBottomUpAndTopDown)
{
    EXPECT_EQ(Coordinates::flipped(QPointF(5, 10), 100), QPointF(5, 90));
    // a rectangle 20 high whose bottom is 10 above the bottom edge has its top 70 below the top edge
    EXPECT_EQ(Coordinates::flipped(QRectF(5, 10, 30, 20), 100), QRectF(5, 70, 30, 20));
    const QRectF rect(1, 2, 3, 4);
    EXPECT_EQ(Coordinates::flipped(Coordinates::flipped(rect, 50), 50), rect);
}
