// Banner: the symbol, the wrapping text and the glass card behind them.
#include "Brantle/pieces/Banner.h"

#include <optional>
#include <utility>

#include <QHBoxLayout>
#include <QPainter>

#include "Brantle/pieces/RowParts.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/FirstBaseline.h"
#include "GantrixUI/foundation/FlexibleGap.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"

namespace brantle
{

namespace
{

constexpr int symbolSize = 16;

} // namespace

Banner::Banner(std::string symbol, QWidget *parent)
    : QWidget(parent)
    , m_text(new gantrix::InkLabel({}, gantrix::Font::plain11_5(), gantrix::Ink::primary()))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    // the symbol is decoration: the text says it all
    auto *mark = new SymbolMark(std::move(symbol), symbolSize, std::nullopt);
    mark->setObjectName(QStringLiteral("symbol"));
    gantrix::AccessibleMark::hide(mark);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    // the symbol stands on the text's first line as a letter would: its middle on the middle of the capitals
    const int symbolTop = gantrix::FirstBaseline::capitalsMiddle(m_text->font()) - symbolSize / 2;
    gantrix::FirstBaseline::add(row, mark, symbolTop);
    gantrix::FirstBaseline::add(row, m_text, -symbolTop, 1);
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
