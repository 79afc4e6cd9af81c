// Tests of ScreenArea: drag rectangles, flipped coordinates, clamping, minimum size and labels.
#include "GantrixKit/ScreenArea.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace gantrix::ScreenArea;

// rect takes two corners in any order and returns the smallest x and y with absolute width and
// height. From (100,100) and (40,160) that is x 40, y 100, 60 by 60, and equal corners give an
// empty rect at that point.
TEST(ScreenArea, DragGivesTheSameRectangleInEveryDirection)
{
    const Rect expected{40, 100, 60, 60};
    EXPECT_EQ(rect({100, 100}, {40, 160}), expected);
    EXPECT_EQ(rect({40, 160}, {100, 100}), expected);
    EXPECT_EQ(rect({40, 100}, {100, 160}), expected);
    EXPECT_EQ(rect({7, 7}, {7, 7}), (Rect{7, 7, 0, 0}));
}

TEST(ScreenArea, CaptureSpaceFlipsAndComesBack)
{
    const Rect r{10, 20, 30, 40};
    // Flipping uses y' = height - y - h: 100 - 20 - 40 = 40. Applying it twice returns the
    // original, and a full-screen rect maps to itself.
    EXPECT_EQ(toCaptureSpace(r, 100), (Rect{10, 40, 30, 40}));
    EXPECT_EQ(toCaptureSpace(toCaptureSpace(r, 100), 100), r);
    EXPECT_EQ(toCaptureSpace(Rect{0, 0, 1920, 1080}, 1080), (Rect{0, 0, 1920, 1080}));
}

// The result is the bounding box of the parts that lie on screens. {50,20,100,60} keeps its full
// size because its left part lies on the left screen and its upper right part on the right one.
// {50,60,100,30} misses the 50-point-high right screen and shrinks to 50 wide. Areas that only
// touch an edge or a corner count as off screen.
TEST(ScreenArea, ClampKeepsOnlyWhatLiesOnScreens)
{
    const Rect left{0, 0, 100, 100};
    const Rect right{100, 0, 100, 50};
    struct Case {
        const char *name;
        Rect r;
        std::vector<Rect> screens;
        std::optional<Rect> expected;
    };
    const Case cases[] = {
        {"wholly on one screen", {10, 10, 20, 20}, {left, right}, Rect{10, 10, 20, 20}},
        {"past the edge", {90, 90, 50, 50}, {left}, Rect{90, 90, 10, 10}},
        {"spans two screens", {50, 20, 100, 60}, {left, right}, Rect{50, 20, 100, 60}},
        {"beside the shorter screen", {50, 60, 100, 30}, {left, right}, Rect{50, 60, 50, 30}},
        {"off every screen", {300, 300, 10, 10}, {left, right}, std::nullopt},
        {"touches an edge only", {-10, 0, 10, 50}, {left}, std::nullopt},
        {"touches a corner only", {100, 100, 5, 5}, {left}, std::nullopt},
        {"no screens", {0, 0, 10, 10}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clamp(c.r, c.screens), c.expected);
    }
}

// Both sides must be at least 4; 3.9 in either direction fails.
TEST(ScreenArea, SelectionNeedsFourPointsEachWay)
{
    EXPECT_FALSE(isSelection({0, 0, 3.9, 100}));
    EXPECT_FALSE(isSelection({0, 0, 100, 3.9}));
    EXPECT_TRUE(isSelection({0, 0, 4, 4}));
}

// 99.5 rounds up to 100, 2.5 to 3 and 1.49 down to 1; a NaN side shows as 0.
TEST(ScreenArea, LabelRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(label({0, 0, 640, 480}), "640 \u00d7 480");
    EXPECT_EQ(label({0, 0, 99.5, 0.4}), "100 \u00d7 0");
    EXPECT_EQ(label({0, 0, 2.5, 1.49}), "3 \u00d7 1");
    EXPECT_EQ(label({0, 0, std::numeric_limits<double>::quiet_NaN(), 1}), "0 \u00d7 1");
}
