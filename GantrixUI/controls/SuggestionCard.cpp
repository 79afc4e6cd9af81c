// SuggestionCard: a stateless card proposing one item, with reason, detail and open button.
#include "GantrixUI/controls/SuggestionCard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "GantrixKit/Formatting.h"
#include "GantrixUI/controls/TickBox.h"
#include "GantrixUI/foundation/FirstBaseline.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/MotionPieces.h"
#include "Platform/QtText.h"

namespace gantrix
{

namespace
{

using platform::qs;

/// The item's symbol in the accent's ink, 13 px semibold in an 18 px wide frame.
class SymbolMark final : public QWidget
{
public:
    explicit SymbolMark(std::string symbol)
        : m_symbol(std::move(symbol))
    {
        // The fixed 18 x 15 frame fits the 13 x 13 symbol drawn below: 2.5 + 13 + 2.5 fills the 18
        // px width, and 1 + 13 + 1 fills the 15 px height.
        setFixedSize(18, 15);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The accent ink is resolved against the colour scheme at each paint, not stored with the
        // mark.
        const ViewEnv env = ViewEnv::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbol::paint(painter, QRectF(2.5, 1, 13, 13), m_symbol, env.accent.ink.resolve(env.colorScheme));
    }

private:
    std::string m_symbol;
};

} // namespace

std::string
SuggestionCard::cardText(const std::string &title, std::optional<std::int64_t> size, const std::string &reason)
{
    // With a size, the formatted byte count goes between the title and the reason; without one,
    // only ". " separates them.
    if (size) {
        return title + ", " + Formatting::bytes(*size) + ". " + reason;
    }
    return title + ". " + reason;
}

std::string SuggestionCard::openLabel(const std::string &openTitle, const std::string &title)
{
    return openTitle + ", " + title;
}

SuggestionCard::SuggestionCard(Content content, QWidget *parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    // Margins of 12 on every side and spacing of 12 separate the lead mark, the text column and
    // the open button; AlignTop keeps them at the card's top when the card is taller than they
    // are.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop);

    // the leading mark: the tick box, or the item's symbol
    auto *lead = new QVBoxLayout;
    lead->setSpacing(0);
    // A tick replaces the symbol. The box's accessible name falls back to the card's title when
    // the tick has no label. The box gets its state only here, and this card never calls setState
    // on it.
    if (m_content.tick) {
        const Tick &tick = *m_content.tick;
        auto *box = new TickBox(qs(tick.label.value_or(m_content.title)), tick.state, tick.enabled, tick.toggle);
        box->setObjectName(QStringLiteral("tick"));
        // The 3 px here and the 2 px for the symbol push each mark down from the top margin by a
        // different amount.
        lead->addSpacing(3);
        lead->addWidget(box);
    } else {
        auto *mark = new SymbolMark(m_content.symbol);
        mark->setObjectName(QStringLiteral("symbol"));
        lead->addSpacing(2);
        lead->addWidget(mark);
    }
    // The stretch holds the mark at the top of its column however tall the text column grows.
    lead->addStretch(1);
    row->addLayout(lead);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = new InkLabel(qs(m_content.title), Font::system15Semibold(), Ink::primary());
    title->setObjectName(QStringLiteral("title"));
    // the title and the size stand on one baseline
    const int titleBaseline = FirstBaseline::of(Font::system15Semibold());
    // Without a size, both baselines are equal, so the title's offset below works out to 0.
    const int sizeBaseline = m_content.size ? FirstBaseline::of(Font::rounded24Bold()) : titleBaseline;
    // The two offsets are opposites. For example, if the title's baseline were 14 and the size's
    // 23, the title would get 9 and the size -9.
    FirstBaseline::add(titleRow, title, sizeBaseline - titleBaseline);
    // The stretch pushes the size to the right end of the title row.
    titleRow->addStretch(1);
    if (m_content.size) {
        auto *size = new RollingNumber(static_cast<double>(*m_content.size),
            qs(Formatting::bytes(*m_content.size)),
            Font::rounded24Bold());
        size->setInk(Ink::primary());
        size->setObjectName(QStringLiteral("size"));
        FirstBaseline::add(titleRow, size, titleBaseline - sizeBaseline);
    }
    column->addLayout(titleRow);
    auto *reason = new InkLabel(qs(m_content.reason), Font::plain11_5(), Ink::secondary());
    reason->setWordWrap(true);
    // Ignoring the horizontal hint lets the wrapped reason take the column's width instead of
    // widening the card to its unwrapped length; MinimumExpanding lets it grow to its wrapped
    // height.
    reason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::MinimumExpanding);
    reason->setObjectName(QStringLiteral("reason"));
    column->addWidget(reason);
    // A detail that is present but empty is treated like none, so no blank line is added.
    if (m_content.detail && !m_content.detail->empty()) {
        auto *detail = new InkLabel(qs(*m_content.detail), Font::plain11_5(), Ink::tertiary());
        detail->setObjectName(QStringLiteral("detail"));
        detail->setElided(true);
        column->addWidget(detail);
    }
    if (m_content.busy) {
        auto *busy = new QHBoxLayout;
        busy->setSpacing(8);
        busy->addWidget(new PulseDot(6), 0, Qt::AlignVCenter);
        auto *line = new InkLabel(qs(*m_content.busy), Font::plain11_5(), Ink::tertiary());
        line->setObjectName(QStringLiteral("busy"));
        busy->addWidget(line, 1);
        column->addLayout(busy);
    }
    row->addLayout(column, 1);

    // The button exists only with an open title. The click handler checks the open callback when
    // the click happens, so a missing callback makes the click do nothing.
    if (m_content.openTitle) {
        auto *open = new PillButton(qs(*m_content.openTitle), false, false);
        open->setChevron(m_content.chevron);
        open->setAccessibleName(qs(openLabel(*m_content.openTitle, m_content.title)));
        open->setObjectName(QStringLiteral("open"));
        connect(open, &QAbstractButton::clicked, this, [this] {
            if (m_content.open) {
                m_content.open();
            }
        });
        row->addWidget(open, 0, Qt::AlignTop);
    }
    setAccessibleName(qs(cardText(m_content.title, m_content.size, m_content.reason)));
}

void SuggestionCard::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The stroke is drawn inside the same 14-radius box that is filled, so it stays within the
    // widget's bounds.
    painter.fillPath(Look::continuousRoundedRect(box, 14), Surface::card().resolve(env.colorScheme));
    Look::strokeInside(painter, box, 14, 1, Surface::cardStroke().resolve(env.colorScheme));
}

} // namespace gantrix
