#include "Brantle/RowParts.h"

#include <QPainter>

#include "GantrixUI/InkLabel.h"
#include "GantrixUI/Symbol.h"
#include "GantrixUI/ViewEnv.h"

namespace brantle
{

ElidedLine::ElidedLine(const QString &text, const QFont &font, gantrix::DynamicColor ink, QWidget *parent)
    : QLabel(text, parent)
{
    setFont(font);
    gantrix::followInk(this, ink);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidedLine::shown(int width) const
{
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, width);
}

QSize ElidedLine::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QRect box = contentsRect();
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown(box.width()));
}

SymbolMark::SymbolMark(std::string symbol, int size, std::optional<gantrix::DynamicColor> ink, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_ink(ink)
{
    setFixedSize(size, size);
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

void SymbolMark::setSymbol(std::string symbol)
{
    m_symbol = std::move(symbol);
    update();
}

void SymbolMark::paintEvent(QPaintEvent *)
{
    const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    gantrix::Symbol::paint(painter,
        QRectF(rect()),
        m_symbol,
        (m_ink ? *m_ink : env.accent.ink).resolve(env.colorScheme));
}

} // namespace brantle
