// CastShadow: shadows and glows that a widget's shapes cast past the widget's own edges.
#pragma once

#include <functional>
#include <vector>

#include <QMarginsF>

#include "GantrixUI/foundation/Tokens.h"

class QWidget;

namespace gantrix
{

/// Shadows and glows that fall outside the widget whose shapes cast them. A widget's painting stops at its edges
/// (and at every ancestor's), so the nearest ancestor with room for them draws them: over its own drawing and under
/// its children, everywhere but over the widget, which draws that part itself. The search stops at the window and
/// at the scrolled content of a scroll area (there the shadow is cut as the scroll area cuts the content).
namespace CastShadow
{

/// One shadow: a rounded rectangle in the casting widget's coordinates and how it casts.
struct Shape {
    QRectF rect;
    double radius = 0;
    ShadowSpec shadow;
};
/// The shapes as they are now; asked at every drawing.
using Shapes = std::function<std::vector<Shape>()>;

/// From now on, as long as it lives, `face` casts `shapes`, which fall at most `reach` past its edges.
void cast(QWidget *face, QMarginsF reach, Shapes shapes);
/// Draws `face`'s shadows afresh after its shapes changed (its moves, resizes, colour scheme, enabled state and
/// focus are followed without this).
void changed(QWidget *face);
/// How far `shadow` falls past the edges of its shape, side by side.
QMarginsF reach(const ShadowSpec &shadow);
/// The widget that draws `face`'s shadows now; none when it casts none or has nowhere to cast them.
QWidget *drawnBy(const QWidget *face);

} // namespace CastShadow

} // namespace gantrix
