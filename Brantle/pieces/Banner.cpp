// Banner: the symbol, the wrapping text and the glass card behind them.
#include "Brantle/pieces/Banner.h"

#include <optional>
#include <utility>

#include <QHBoxLayout>
#include <QPainter>

#include "Brantle/pieces/RowParts.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/FlexibleGap.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"

namespace brantle
{

Banner::Banner(std::string symbol, QWidget *parent)
    : QWidget(parent)
    , m_text(new gantrix::InkLabel({}, gantrix::Font::plain11_5(), gantrix::Ink::primary()))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    // the symbol is decoration: the text says it all
    auto *mark = new SymbolMark(std::move(symbol), 16, std::nullopt);
    gantrix::AccessibleMark::hide(mark);
    row->addWidget(mark, 0, Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_text, 1);
    // the text wraps short of a trailing gap that may shrink to 0, the row's spacing before it
    gantrix::addFlexibleGap(row, 0, 0);
    gantrix::GlassCard::castShadow(this, 10);
}

void Banner::setText(const QString &text)
{
    m_text->setText(text);
}

void Banner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    gantrix::GlassCard::paint(painter, QRectF(rect()), 10, gantrix::ViewEnv::of(this).colorScheme);
}

} // namespace brantle
