// EvenDigits: text whose digits each take the same width, so that numbers line up and do not shift as they change.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringView>

class QPainter;

namespace gantrix::EvenDigits
{

/// True when every decimal digit of `font` already advances by the same width.
bool even(const QFont &font);
/// The width of one digit's cell: the widest digit's advance.
double cell(const QFont &font);
/// The width `text` takes on one line with each digit in a cell.
double width(const QFont &font, QStringView text);
/// The whole pixels `text` gains on one line when its digits take cells (0 where the font's digits are even).
int extra(const QFont &font, QStringView text);
/// `text` cut where `mode` says (with an ellipsis) so that it takes at most `room` with its digits in cells.
QString elided(const QFont &font, const QString &text, Qt::TextElideMode mode, double room);
/// Draws `text` on one line in `box`, placed by `alignment`, each digit centred in its cell; the painter's font and
/// pen are used. Runs without digits keep the font's own shaping.
void draw(QPainter &painter, const QRectF &box, Qt::Alignment alignment, QStringView text);

} // namespace gantrix::EvenDigits
