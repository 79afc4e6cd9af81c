// The arithmetic of dragging out a part of the screen: rectangles, clamping and size labels.
#include "GantrixKit/ScreenArea.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace gantrix::ScreenArea
{
namespace
{

double maxX(const Rect &r)
{
    return r.x + r.width;
}

double maxY(const Rect &r)
{
    return r.y + r.height;
}

/// The common part of two rectangles; nothing when they do not meet. A common edge gives a rectangle of zero
/// width or height.
std::optional<Rect> intersection(const Rect &a, const Rect &b)
{
    const double left = std::max(a.x, b.x);
    const double bottom = std::max(a.y, b.y);
    const double right = std::min(maxX(a), maxX(b));
    const double top = std::min(maxY(a), maxY(b));
    if (right < left || top < bottom) {
        return std::nullopt;
    }
    return Rect{left, bottom, right - left, top - bottom};
}

Rect unionOf(const Rect &a, const Rect &b)
{
    const double left = std::min(a.x, b.x);
    const double bottom = std::min(a.y, b.y);
    return Rect{left, bottom, std::max(maxX(a), maxX(b)) - left, std::max(maxY(a), maxY(b)) - bottom};
}

/// A rectangle with a negative size as the same area with a positive one.
Rect standardized(Rect r)
{
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

/// A length rounded half away from zero; a length that is no finite number reads 0 instead of failing.
long long whole(double value)
{
    constexpr double limit = 9.0e18;
    if (!std::isfinite(value)) {
        return 0;
    }
    return std::llround(std::clamp(value, -limit, limit));
}

} // namespace

Rect rect(Point a, Point b)
{
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

Rect toCaptureSpace(Rect r, double height)
{
    r = standardized(r);
    return Rect{r.x, height - maxY(r), r.width, r.height};
}

std::optional<Rect> clamp(Rect r, const std::vector<Rect> &screens)
{
    r = standardized(r);
    std::optional<Rect> joined;
    for (const Rect &screen : screens) {
        const std::optional<Rect> piece = intersection(r, standardized(screen));
        // a screen that the rectangle misses or only touches adds nothing
        if (!piece || !(piece->width > 0) || !(piece->height > 0)) {
            continue;
        }
        joined = joined ? unionOf(*joined, *piece) : *piece;
    }
    return joined;
}

bool isSelection(Rect r)
{
    return r.width >= 4 && r.height >= 4;
}

std::string label(Rect r)
{
    return fmt::format("{} \u00d7 {}", whole(r.width), whole(r.height));
}

} // namespace gantrix::ScreenArea
