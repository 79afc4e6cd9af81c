// Small drawing steps shared by the kit's controls: focus rings, wells and their animations.
#pragma once

#include <functional>
#include <utility>

#include <QColor>
#include <QPointer>
#include <QRectF>

#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/motion/Motion.h"

class QPainter;
class QWidget;

namespace gantrix
{

/// Small drawing steps the kit's controls share.
namespace ControlPaint
{

/// Readies `painter` for drawing `control`: antialiased, and faint while the control is disabled, as the kit's
/// disabled buttons are.
void prepare(QPainter &painter, const QWidget &control);
/// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);
/// How far the keyboard focus ring reaches past the shape it surrounds.
inline constexpr double focusRingReach = 2;
/// The keyboard focus ring: a 2-point accent line just outside the capsule (or rounded rectangle of `radius`) of
/// `rect`.
void focusRing(QPainter &painter, const QRectF &rect, double radius, const QColor &accentTop);
/// Lets `control`, whose shape fills (nearly) all of it, show its focus ring: while it has the keyboard focus, the
/// part of the ring around `shape()` (a rectangle and its corner radius, in its coordinates) that falls past its
/// edges is drawn by an ancestor; the control draws the rest with `focusRing`.
void castFocusRing(QWidget *control, std::function<std::pair<QRectF, double>()> shape);
/// The glass well every small control sits in: a capsule of `rect` filled with the subtle surface, with a
/// 1-point border inside it in the raised surface.
void glassCapsule(QPainter &painter, const QRectF &rect, ColorScheme scheme);

/// Runs `anim` for `owner`, replacing the animation `slot` held (stopped and dropped), and calls `step` with each
/// progress value (0 to 1, a spring may overshoot). Drawn still offscreen: it jumps to its end at once.
void animate(QWidget *owner, QPointer<MotionAnimation> &slot, const Anim &anim, std::function<void(double)> step);

} // namespace ControlPaint
} // namespace gantrix
