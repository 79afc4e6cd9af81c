// FirstBaseline: baselines from font metrics, and pieces lowered onto a row's baseline.
#include "GantrixUI/foundation/FirstBaseline.h"

#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QWidget>

namespace gantrix::FirstBaseline
{

int of(const QFont &font)
{
    return static_cast<int>(std::lround(QFontMetricsF(font).ascent()));
}

int capitalsMiddle(const QFont &font)
{
    const QFontMetricsF metrics(font);
    return static_cast<int>(std::lround(metrics.ascent() - metrics.capHeight() / 2));
}

namespace
{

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
