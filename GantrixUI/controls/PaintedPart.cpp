// PaintedPart: a child widget its owner draws through a function.
#include "GantrixUI/controls/PaintedPart.h"

#include <QPainter>

#include "GantrixUI/foundation/ControlAccess.h"

namespace gantrix
{

PaintedPart::PaintedPart(QWidget *parent, Paint paint)
    : QWidget(parent)
    , m_paint(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleMark::hide(this);
}

void PaintedPart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_paint(painter, rect());
}

} // namespace gantrix
