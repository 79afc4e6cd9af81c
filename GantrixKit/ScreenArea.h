// The arithmetic of dragging out a part of the screen: rectangles, clamping and size labels.
#pragma once

#include <optional>
#include <string>
#include <vector>

/// The arithmetic of picking a part of the screen by dragging. Values are points in screen coordinates.
namespace gantrix::ScreenArea
{

/// A point.
struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point &) const = default;
};

/// A rectangle given by its origin (the corner with the smallest coordinates) and its size.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Rect &) const = default;
};

/// The rectangle spanned by the two ends of a drag, whatever its direction (width and height never negative).
[[nodiscard]] Rect rect(Point a, Point b);

/// The same rectangle measured from the other horizontal edge of an area `height` tall: turns y-up coordinates
/// into y-down ones and back; applied twice with the same height it gives the rectangle back.
[[nodiscard]] Rect toCaptureSpace(Rect r, double height);

/// The smallest rectangle that encloses the parts of `r` lying on the screens `screens`; nothing when `r` covers
/// no area of any screen (touching an edge is not enough).
[[nodiscard]] std::optional<Rect> clamp(Rect r, const std::vector<Rect> &screens);

/// True when the rectangle is at least 4 points wide and 4 points high.
[[nodiscard]] bool isSelection(Rect r);

/// The size for a label: width and height rounded to whole numbers (halves away from zero), as "640 × 480".
[[nodiscard]] std::string label(Rect r);

} // namespace gantrix::ScreenArea
