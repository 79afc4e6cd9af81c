// Where the picker's panel goes near the pointer, kept inside the visible area.
#include "BrantleCore/PickerPlacement.h"

#include <algorithm>

namespace brantle::PickerPlacement
{

Point origin(Size size, Point mouse, Frame visible)
{
    const double left = visible.origin.x;
    const double bottom = visible.origin.y;
    const double right = visible.origin.x + visible.size.width;
    const double top = visible.origin.y + visible.size.height;

    double x = mouse.x - size.width / 2;
    double y = mouse.y - gap - size.height;
    if (y < bottom + margin) {
        y = mouse.y + gap;
    }
    // left and bottom first, so a panel larger than the area lines up with its right and top margins
    if (x <= left + margin) {
        x = left + margin;
    }
    if (right - margin - size.width < x) {
        x = right - margin - size.width;
    }
    if (y <= bottom + margin) {
        y = bottom + margin;
    }
    if (top - margin - size.height < y) {
        y = top - margin - size.height;
    }
    return {x, y};
}

Point anchor(Point origin, Size size, Point mouse)
{
    if (!(size.width > 0)) {
        return {0.5, 0};
    }
    const double x = std::clamp((mouse.x - origin.x) / size.width, 0.0, 1.0);
    const double y = origin.y + size.height / 2 <= mouse.y ? 0 : 1;
    return {x, y};
}

} // namespace brantle::PickerPlacement
