// The shapes and fills every kit view draws with: rounded rectangles, borders, shadows, text.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QStringList>

#include "GantrixUI/foundation/Tokens.h"

class QPainter;

namespace gantrix
{

/// The shapes and fills every kit view draws with.
namespace Look
{

/// A rounded rectangle whose corners ease into the edges (continuous curvature); when the rectangle is too small
/// for that corner, the plain circular rounded rectangle (a capsule at radius = half the short side).
QPainterPath continuousRoundedRect(const QRectF &rect, double radius);
/// The capsule of a rectangle: fully rounded short sides.
QPainterPath capsule(const QRectF &rect);

/// The path of a border `width` wide drawn inside a rounded rectangle: the shape inset by half the width, its
/// radius less half the width.
QPainterPath innerBorder(const QRectF &rect, double radius, double width);
/// Strokes that inner border in `color` (butt caps, miter joins).
void strokeInside(QPainter &painter, const QRectF &rect, double radius, double width, const QColor &color);

/// How far the blurred image of `shadow` reaches past its shape on every side: three blur sigmas (sigma = half
/// the shadow's radius), in whole points.
double shadowMargin(const ShadowSpec &shadow);
/// The blurred shadow image of a rounded rectangle of `size`, with a margin of three blur sigmas on every side
/// (sigma = half the shadow's radius); made once per size, radius, shadow and scale and then kept, up to a few
/// megabytes of images, until `releaseCachedImages`.
QImage shadowImage(const QSizeF &size, double cornerRadius, const ShadowSpec &shadow, double scale);
/// Forgets the kept shadow images and Qt's shared pixmap cache (icons, effects), for when the windows that drew
/// them are gone: the program idles long between windows.
void releaseCachedImages();
/// Paints the shadow of the rounded rectangle `rect` beneath it.
void paintShadow(QPainter &painter, const QRectF &rect, double cornerRadius, const ShadowSpec &shadow);

/// Fills the shape with the accent's gradient over the shape's bounds.
void fillAccent(QPainter &painter, const QPainterPath &shape, const Accent &accent, ColorScheme scheme);

/// Text laid out into at most `maxLines` lines of `width`, the last line elided (at its end or in its middle)
/// when the text does not fit.
struct ElidedText {
    /// The lines as drawn.
    static QStringList
    lines(const QString &text, const QFont &font, double width, int maxLines, Qt::TextElideMode mode = Qt::ElideRight);
    /// The height of those lines.
    static double height(const QString &text, const QFont &font, double width, int maxLines);
    /// Draws the lines from the top of `rect`, each aligned by `alignment` (horizontal part).
    static void paint(QPainter &painter,
        const QRectF &rect,
        const QString &text,
        const QFont &font,
        int maxLines,
        Qt::Alignment alignment = Qt::AlignLeft,
        Qt::TextElideMode mode = Qt::ElideRight);
};

} // namespace Look

} // namespace gantrix
