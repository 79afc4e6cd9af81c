// FirstBaseline: baselines from font metrics, and pieces lowered onto a row's baseline.
#include "GantrixUI/foundation/FirstBaseline.h"

#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QWidget>

namespace gantrix::FirstBaseline
{

namespace
{

/// Where the baseline of a line of `font` stands in its box, before the letters are put on whole points: the box is
/// the line's height rounded up, and the line stands in its middle (as a label, a button or a number draws it).
double lineBaseline(const QFontMetricsF &metrics)
{
    const double line = metrics.ascent() + metrics.descent();
    return (std::ceil(line) - line) / 2 + metrics.ascent();
}

/// The whole point the painter puts a position on: the nearest, a half going down the page.
int onWholePoint(double y)
{
    return static_cast<int>(std::floor(y + 0.5));
}

/// A column of its own for a lowered piece: the room above, then the piece at its natural height.
QVBoxLayout *lowering(int down)
{
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(down);
    return column;
}

} // namespace

int of(const QFont &font)
{
    return onWholePoint(lineBaseline(QFontMetricsF(font)));
}

int capitalsMiddle(const QFont &font)
{
    const QFontMetricsF metrics(font);
    return onWholePoint(of(font) - metrics.capHeight() / 2);
}

void add(QBoxLayout *row, QWidget *widget, int down, int stretch)
{
    if (down <= 0) {
        row->addWidget(widget, stretch, Qt::AlignTop);
        return;
    }
    QVBoxLayout *column = lowering(down);
    column->addWidget(widget);
    column->addStretch(1);
    row->addLayout(column, stretch);
}

void add(QBoxLayout *row, QLayout *stack, int down, int stretch)
{
    QVBoxLayout *column = lowering(std::max(0, down));
    column->addLayout(stack);
    column->addStretch(1);
    row->addLayout(column, stretch);
}

} // namespace gantrix::FirstBaseline
