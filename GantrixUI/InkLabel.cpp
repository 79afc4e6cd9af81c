#include "GantrixUI/InkLabel.h"

#include <QEvent>
#include <QPainter>

#include "GantrixUI/ViewEnv.h"

namespace gantrix
{

void applyInk(QWidget *widget, const DynamicColor &ink, double opacity)
{
    QColor color = ink.resolve(ViewEnv::of(widget).colorScheme);
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    QPalette palette = widget->palette();
    if (palette.color(QPalette::WindowText) == color && palette.color(QPalette::Text) == color) {
        return;
    }
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

InkLabel::InkLabel(const QString &text, const QFont &font, DynamicColor ink, QWidget *parent)
    : QLabel(text, parent)
    , m_ink(ink)
{
    setFont(font);
    refresh();
}

void InkLabel::setInk(DynamicColor ink, double opacity)
{
    m_ink = ink;
    m_opacity = opacity;
    refresh();
}

void InkLabel::setElided(bool elided)
{
    m_elided = elided;
    setSizePolicy(elided ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
    updateGeometry();
}

QSize InkLabel::minimumSizeHint() const
{
    if (m_elided) {
        return {0, QLabel::minimumSizeHint().height()};
    }
    return QLabel::minimumSizeHint();
}

void InkLabel::paintEvent(QPaintEvent *event)
{
    if (!m_elided) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect box = contentsRect();
    painter.drawText(box,
        Qt::AlignLeft | Qt::AlignVCenter,
        fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
}

bool InkLabel::event(QEvent *event)
{
    if (event->type() == ViewEnv::changeType() || event->type() == QEvent::Show
        || event->type() == QEvent::ParentChange) {
        refresh();
    }
    return QLabel::event(event);
}

void InkLabel::refresh()
{
    applyInk(this, m_ink, m_opacity);
}

} // namespace gantrix
