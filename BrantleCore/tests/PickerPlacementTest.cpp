// Tests of PickerPlacement: the panel near the pointer and inside the visible area, and its anchor.
#include "BrantleCore/PickerPlacement.h"

#include <gtest/gtest.h>

namespace brantle
{
namespace
{

using PickerPlacement::Frame;
using PickerPlacement::Point;
using PickerPlacement::Size;

// The expected origins put the panel centred on the pointer with a 12-unit gap and at least 8
// units from the edges, with y growing upwards: at pointer (500, 400) the origin is (500 - 150,
// 400 - 12 - 200) = (350, 188). At pointer y 100 that would be -112, so the panel goes above, at
// 100 + 12 = 112. A too-small area gives (100 - 8 - 300, 100 - 8 - 200).
TEST(PickerPlacement, KeepsPanelNearPointerAndInsideVisibleArea)
{
    struct Case {
        const char *name;
        Point mouse;
        Frame visible;
        Point origin;
    };
    const Size panel{300, 200};
    const Frame screen{{0, 0}, {1000, 800}};
    const Case cases[] = {
        {"below the pointer, centred", {500, 400}, screen, {350, 188}},
        {"too low: above the pointer", {500, 100}, screen, {350, 112}},
        {"left edge", {5, 400}, screen, {8, 188}},
        {"top right corner", {995, 795}, screen, {692, 583}},
        {"offset screen", {1500, 700}, {{1000, 300}, {1000, 800}}, {1350, 488}},
        // larger than the area: right and top margins win
        {"panel wider and taller than the area", {50, 50}, {{0, 0}, {100, 100}}, {-208, -108}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PickerPlacement::origin(panel, c.mouse, c.visible), c.origin);
    }
}

// The x anchor is the pointer's fraction across the panel, (25 - 0) / 100 = 0.25, clamped to 0 and
// 1; y is 0 when the panel lies below the pointer and 1 when above. A width of zero or less gives
// (0.5, 0) whatever the pointer.
TEST(PickerPlacement, AnchorFollowsPointerSide)
{
    struct Case {
        const char *name;
        Point origin;
        Size size;
        Point mouse;
        Point anchor;
    };
    const Case cases[] = {
        {"panel below the pointer", {350, 188}, {300, 200}, {500, 400}, {0.5, 0}},
        {"panel above the pointer", {350, 112}, {300, 200}, {500, 100}, {0.5, 1}},
        {"pointer left of the panel", {350, 188}, {300, 200}, {100, 400}, {0, 0}},
        {"pointer right of the panel", {350, 188}, {300, 200}, {900, 400}, {1, 0}},
        {"middle exactly at the pointer", {0, 0}, {100, 200}, {25, 100}, {0.25, 0}},
        {"zero width", {350, 188}, {0, 200}, {500, 100}, {0.5, 0}},
        {"negative width", {350, 188}, {-10, 200}, {500, 100}, {0.5, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PickerPlacement::anchor(c.origin, c.size, c.mouse), c.anchor);
    }
}

} // namespace
} // namespace brantle
