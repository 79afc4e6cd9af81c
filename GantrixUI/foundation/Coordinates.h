// Coordinates: converting between bottom-up placement geometry and Qt's top-down coordinates.
#pragma once

#include <QPointF>
#include <QRectF>

namespace gantrix
{

/// The one crossing between the bottom-up geometry of the kit's pure placement functions (y grows upward from the
/// bottom of the screen) and Qt's top-down coordinates. `height` is the height of the space both describe (any
/// constant works for placement math that only compares and offsets). The same pair converts both ways.
namespace Coordinates
{

/// The point with its y measured from the other edge.
constexpr QPointF flipped(const QPointF &point, double height)
{
    return {point.x(), height - point.y()};
}

/// The rectangle with its y measured from the other edge: its top in one space is its bottom in the other.
constexpr QRectF flipped(const QRectF &rect, double height)
{
    return {rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height()};
}

} // namespace Coordinates
} // namespace gantrix
