// FirstBaseline: where a text's first line stands, for rows that line their pieces up on it.
#pragma once

class QBoxLayout;
class QFont;
class QLayout;
class QWidget;

namespace gantrix
{

/// Lining up the pieces of a row on the baseline of their first lines of text: each piece stands at the row's top
/// and is lowered by the difference between the lowest first baseline of the row and its own.
namespace FirstBaseline
{

/// The baseline of a line of `font` in its box, on the whole point where its letters are drawn: the box of a
/// one-line label, button or number is the line's height rounded up to whole points, and the line stands in its
/// middle, so the baseline may sit up to a point below the font's ascent.
int of(const QFont &font);
/// The middle of the capitals of that line, in whole points: where a symbol standing on it has its middle.
int capitalsMiddle(const QFont &font);
/// Adds `widget` to `row` at the row's top, lowered by `down` points (none for 0 or less); `stretch` as the row's
/// own.
void add(QBoxLayout *row, QWidget *widget, int down, int stretch = 0);
/// The same for a stack of pieces (its first one carrying the first line).
void add(QBoxLayout *row, QLayout *stack, int down, int stretch = 0);

} // namespace FirstBaseline

} // namespace gantrix
