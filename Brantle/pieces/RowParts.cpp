// Small row parts: a middle-elided line of text in a kit ink and SymbolMark, a kit symbol in an ink.
#include "Brantle/pieces/RowParts.h"

#include <QPainter>

#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"

namespace brantle
{

// Plain text format keeps any markup-like characters in a path or name from being read as rich
// text.
gantrix::InkLabel *elidedLine(const QString &text, const QFont &font, gantrix::DynamicColor ink, Qt::TextElideMode mode)
{
    auto *line = new gantrix::InkLabel(text, font, ink);
    line->setTextFormat(Qt::PlainText);
    line->setElided(true, mode);
    return line;
}

// Fixed at size by size, so the symbol is always drawn in a square.
SymbolMark::SymbolMark(std::string symbol, int size, std::optional<gantrix::DynamicColor> ink, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_ink(ink)
{
    setFixedSize(size, size);
    setAccessibleName(QString());
    // The empty accessible name and no focus keep the mark out of both assistive technology and
    // the Tab chain.
    setFocusPolicy(Qt::NoFocus);
}

void SymbolMark::setSymbol(std::string symbol)
{
    m_symbol = std::move(symbol);
    // Only schedules a repaint; the new symbol appears at the next paint.
    update();
}

void SymbolMark::paintEvent(QPaintEvent *)
{
    // The environment and ink are resolved at every paint, so a change of light or dark appearance
    // shows at the next repaint without any stored colour.
    const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    gantrix::Symbol::paint(painter,
        QRectF(rect()),
        m_symbol,
        (m_ink ? *m_ink : env.accent.ink).resolve(env.colorScheme));
}

} // namespace brantle
