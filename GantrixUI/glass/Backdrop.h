// The glass backdrop of windows and panels, the glass card, and whether glass can be see-through.
#pragma once

#include <optional>

#include <QPainter>

#include "GantrixUI/foundation/Tokens.h"

class QWidget;

namespace gantrix
{

/// The background of a glass window's or panel's whole content: a layer standing in for the blur behind the
/// window, the window gradient and a soft accent glow from above the top edge.
struct Backdrop {
    Accent accent{AccentPair::standard()};
    bool opaque = false; ///< reduce transparency
    bool offscreen = false;
    ColorScheme scheme = ColorScheme::light;

    /// What the backdrop draws, layer by layer.
    struct Layers {
        bool blur = true; ///< the layer behind the gradients (absent offscreen)
        double topOpacity = 0.86;
        double bottomOpacity = 0.94;
        double glowOpacity = 0.22;
        QPainter::CompositionMode glowMode = QPainter::CompositionMode_SourceOver;
        bool operator==(const Layers &) const = default;
    };

    /// The backdrop of `widget`'s environment.
    static Backdrop of(const QWidget *widget);
    /// Its layers.
    Layers layers() const;
    /// Draws it over `rect`; the caller clips to the window's shape.
    void paint(QPainter &painter, const QRectF &rect) const;
};

/// The card background: a continuous rounded rectangle of `radius` in the card colour over a faint shadow, with a
/// 1-point border inside it going from the light edge at the top to the card stroke at the bottom.
namespace GlassCard
{
/// The shadow under the card.
ShadowSpec shadow(ColorScheme scheme);
/// Draws the card behind content that fills `rect`, with as much of its shadow as falls inside the widget drawn on.
void paint(QPainter &painter, const QRectF &rect, double radius, ColorScheme scheme);
/// Lets the card that `face` draws over its whole rectangle cast the rest of its shadow, outside `face`, onto what
/// lies behind it (see `CastShadow`).
void castShadow(QWidget *face, double radius);
} // namespace GlassCard

/// Whether glass surfaces can be see-through: on X11 only while a compositing manager owns the screen's
/// `_NET_WM_CM_S<n>` selection; always under Wayland and when drawing offscreen.
namespace GlassSurface
{
/// Asked afresh each time (a compositor can come and go), unless overridden.
bool composited();
/// Overrides the answer (none: back to asking the display); for tests and the gallery.
void setCompositedOverride(std::optional<bool> composited);
/// Readies a frameless top-level widget before it is first shown: translucent where the desktop composites, else
/// opaque (its shape then comes from `applyShape`).
void prepare(QWidget *window);
/// Without a compositor, masks the window to the rounded rectangle of `radius` over its whole rectangle, so no
/// black or grey corners show; with one, clears any mask.
void applyShape(QWidget *window, double radius);
} // namespace GlassSurface

} // namespace gantrix
