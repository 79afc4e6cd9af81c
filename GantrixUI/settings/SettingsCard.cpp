// Settings rows, switches and glass cards: layout, hairlines and accessibility.
#include "GantrixUI/settings/SettingsCard.h"

#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassBasics.h"

namespace gantrix
{

namespace
{

// Shared by SettingsRow and SettingsSwitch as their top and bottom margin, so a plain row and a
// switch row in one card have the same padding.
constexpr int rowPadding = 12;
// Every Hairline carries this object name, and hairlineCount finds the lines among the card's
// direct children by it.
const QString hairlineName = QStringLiteral("settingsHairline");

/// The 1-point line between two rows of a card.
class Hairline final : public QWidget
{
public:
    // One pixel high and expanding in width, so the line spans the card's row column between its
    // 16-point side insets.
    Hairline()
    {
        setObjectName(hairlineName);
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The line is drawn only; assistive technology never stops on it.
        AccessibleMark::hide(this);
    }

protected:
    // The colour is resolved against the view environment's scheme on every paint, so a scheme
    // change shows at the next repaint.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Surface::hairline().resolve(ViewEnv::of(this).colorScheme));
    }
};

/// The glass card the rows stand on.
class CardSurface final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The radius has to match the one SettingsCard passes to GlassCard::castShadow, or the
        // shadow and the card's corners part.
        GlassCard::paint(painter, QRectF(rect()), Radius::r14, ViewEnv::of(this).colorScheme);
    }
};

// The labels are hidden from assistive technology because RowTitle names itself with the joined
// title and detail. Plain text makes markup characters in a title show as typed.
InkLabel *wrappingLabel(const QFont &font, const DynamicColor &ink)
{
    auto *label = new InkLabel(QString(), font, ink);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    AccessibleMark::hide(label);
    return label;
}

} // namespace

RowTitle::RowTitle(std::optional<QString> title, std::optional<QString> detail, QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_detail(std::move(detail))
    , m_titleLabel(wrappingLabel(Font::system13Semibold(), Ink::primary()))
    , m_detailLabel(wrappingLabel(Font::plain11_5(), Ink::secondary()))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(m_titleLabel);
    column->addWidget(m_detailLabel);
    // an empty title still keeps its line
    m_titleLabel->setMinimumHeight(static_cast<int>(std::ceil(QFontMetricsF(Font::system13Semibold()).height())));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    AccessibleMark::set(this, {QAccessible::StaticText});
    // Runs last, so the labels' texts, their visibility and the spoken name match the
    // constructor's arguments before the first show.
    apply();
}

void RowTitle::setTitle(std::optional<QString> title)
{
    m_title = std::move(title);
    apply();
}

void RowTitle::setDetail(std::optional<QString> detail)
{
    m_detail = std::move(detail);
    apply();
}

bool RowTitle::showsTitle() const
{
    // A present title counts as shown even when it is empty, unlike the detail, which also has to
    // be non-empty.
    return m_title.has_value();
}

bool RowTitle::showsDetail() const
{
    return m_detail.has_value() && !m_detail->isEmpty();
}

void RowTitle::apply()
{
    // An absent title becomes an empty text; the label is hidden in that case anyway.
    m_titleLabel->setText(m_title.value_or(QString()));
    m_titleLabel->setVisible(showsTitle());
    m_detailLabel->setText(m_detail.value_or(QString()));
    m_detailLabel->setVisible(showsDetail());
    // The spoken name skips an empty title, though its line stays on screen. Title "Sync" with
    // detail "Hourly" reads "Sync, Hourly"; an empty title with no detail gives an empty name.
    QStringList spoken;
    if (showsTitle() && !m_title->isEmpty()) {
        spoken << *m_title;
    }
    if (showsDetail()) {
        spoken << *m_detail;
    }
    nameAccessible(this, spoken.join(QStringLiteral(", ")));
}

SettingsRow::SettingsRow(std::optional<QString> title,
    std::optional<QString> detail,
    QWidget *trailing,
    QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_rowTitle(new RowTitle(std::move(title), std::move(detail)))
{
    m_layout->setContentsMargins(0, rowPadding, 0, rowPadding);
    m_layout->setSpacing(12);
    // Stretch 1 gives the title all the width the trailing control leaves over.
    m_layout->addWidget(m_rowTitle, 1);
    setTrailing(trailing);
}

void SettingsRow::setTrailing(QWidget *trailing)
{
    // Passing the current control again is a no-op; otherwise the next step would delete the very
    // widget being set.
    if (m_trailing == trailing) {
        return;
    }
    // The old control is destroyed, and deleting a widget also takes it out of the layout; callers
    // must not keep a pointer to it.
    delete m_trailing;
    m_trailing = trailing;
    if (m_trailing) {
        m_layout->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
}

SettingsSwitch::SettingsSwitch(QString title, std::optional<QString> detail, Binding<bool> isOn, QWidget *parent)
    : QWidget(parent)
    , m_isOn(std::move(isOn))
    , m_rowTitle(new RowTitle(title, std::move(detail)))
    , m_toggle(new GlowSwitch(title))
{
    // the row title is the label; the switch keeps its text for assistive technology only, with the detail line
    // as its description
    ViewEnv::setLabelsHidden(m_toggle, true);
    // The description is set only when the detail line shows, that is, when it is present and
    // non-empty.
    if (m_rowTitle->showsDetail()) {
        m_toggle->setAccessibleDescription(m_rowTitle->detail().value_or(QString()));
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, rowPadding, 0, rowPadding);
    // the row title is the switch's label: the switch's own room between a label and its track
    row->setSpacing(0);
    row->addWidget(m_rowTitle, 1);
    // labelGap stands in for the layout spacing, which is 0, so the gap is the switch's own.
    row->addSpacing(static_cast<int>(GlowSwitch::labelGap));
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    // Only a user click, or click() from the row, reaches this; setChecked does not emit clicked,
    // so refresh cannot loop back into the binding. The switch then shows whatever value the
    // binding holds afterwards, not simply the one that was clicked.
    connect(m_toggle, &QAbstractButton::clicked, this, [this](bool checked) {
        m_isOn.set(checked);
        // the host may refuse the change
        refresh();
    });
    refresh();
}

bool SettingsSwitch::isOn() const
{
    // This reads the switch, not the binding; the two can differ until refresh runs.
    return m_toggle->isChecked();
}

void SettingsSwitch::refresh()
{
    const bool on = m_isOn.get();
    if (m_toggle->isChecked() != on) {
        m_toggle->setChecked(on);
    }
}

void SettingsSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // A left release anywhere inside the enabled row counts as a click of the switch and runs the
    // handler above. A release dragged outside the row, another button, or a disabled row goes to
    // the default handling.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled()) {
        m_toggle->click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

SettingsCard::SettingsCard(std::optional<QString> title, QWidget *parent)
    : QWidget(parent)
    , m_card(new CardSurface)
    , m_rowsLayout(new QVBoxLayout(m_card))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Any present title, even an empty one, gets a heading, inset 4 from the card's edge.
    if (title) {
        auto *heading = new SectionLabel(*title);
        heading->setContentsMargins(4, 0, 0, 0);
        column->addWidget(heading);
    }
    column->addWidget(m_card);
    GlassCard::castShadow(m_card, Radius::r14);
    // Top and bottom stay 0 because each row brings its own padding; spacing 0 keeps the hairlines
    // flush with the rows.
    m_rowsLayout->setContentsMargins(16, 0, 16, 0);
    m_rowsLayout->setSpacing(0);
}

void SettingsCard::addRow(QWidget *row)
{
    // m_rows counts rows only, so three rows give five layout items: row, line, row, line, row.
    if (m_rows > 0) {
        m_rowsLayout->addWidget(new Hairline);
    }
    m_rowsLayout->addWidget(row);
    // The filter lets the card re-place the lines whenever a row is shown or hidden later.
    row->installEventFilter(this);
    ++m_rows;
    placeHairlines();
}

bool SettingsCard::eventFilter(QObject *watched, QEvent *event)
{
    // These events arrive when a row is shown or hidden explicitly, which is when its neighbouring
    // lines may change.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        placeHairlines();
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsCard::placeHairlines()
{
    // a hairline stands between two shown rows: before a shown row that has a shown row somewhere above it
    bool shownAbove = false;
    Hairline *pending = nullptr;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        QWidget *widget = m_rowsLayout->itemAt(i)->widget();
        if (auto *line = dynamic_cast<Hairline *>(widget)) {
            pending = line;
            // Every line starts hidden; only the last line before a shown row with a shown row
            // above it comes back. For [A, L1, B hidden, L2, C], L1 stays hidden and L2 shows,
            // leaving one line between A and C.
            line->setVisible(false);
            continue;
        }
        // isHidden checks the row's own hidden flag, so the placement is right even before the
        // card itself is shown.
        if (widget == nullptr || widget->isHidden()) {
            continue;
        }
        if (pending && shownAbove) {
            pending->setVisible(true);
        }
        shownAbove = true;
    }
}

void SettingsCard::clearRows(int keep)
{
    int kept = 0;
    int at = 0;
    while (at < m_rowsLayout->count()) {
        // Rows count toward keep and lines do not, so the lines between kept rows survive.
        const bool line = dynamic_cast<Hairline *>(m_rowsLayout->itemAt(at)->widget()) != nullptr;
        if (kept < keep) {
            kept += line ? 0 : 1;
            ++at;
            continue;
        }
        // Once keep rows are counted, everything after them is removed, starting with the line
        // that follows the last kept row. With keep 1, [A, L1, B] becomes [A]; with keep 0,
        // nothing is left.
        QLayoutItem *item = m_rowsLayout->takeAt(at);
        delete item->widget();
        delete item;
    }
    // When there were fewer rows than keep, this is the actual row count, not keep.
    m_rows = kept;
}

int SettingsCard::hairlineCount() const
{
    int count = 0;
    // Only shown lines count, and isHidden keeps the count right while the card is not on screen.
    for (const QWidget *line : m_card->findChildren<QWidget *>(hairlineName, Qt::FindDirectChildrenOnly)) {
        count += line->isHidden() ? 0 : 1;
    }
    return count;
}

} // namespace gantrix
