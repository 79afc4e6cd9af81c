// Where the picker's panel goes near the pointer, kept inside the visible area.
#pragma once

namespace brantle::PickerPlacement
{

/// A point in screen coordinates whose y axis grows upward.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point &) const = default;
};

/// A width and a height in points.
struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size &) const = default;
};

/// A rectangle given by its lower-left corner and its size.
struct Frame {
    Point origin;
    Size size;
    bool operator==(const Frame &) const = default;
};

/// The least distance between the panel and the edges of the visible area.
inline constexpr double margin = 8;
/// The distance between the pointer and the near edge of the panel.
inline constexpr double gap = 12;

/// The panel's lower-left corner: centred under the pointer, above it when there is no room below, kept inside
/// `visible` by the margin (right and top limits win when the panel is larger than the area).
[[nodiscard]] Point origin(Size size, Point mouse, Frame visible);

/// The unit point the appear animation grows from: x from the panel's left edge, y 0 for the top edge (panel
/// below the pointer) or 1 for the bottom edge.
[[nodiscard]] Point anchor(Point origin, Size size, Point mouse);

} // namespace brantle::PickerPlacement
