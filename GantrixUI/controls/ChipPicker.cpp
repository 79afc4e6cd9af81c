// ChipPicker: a segmented row of text chips with a sliding accent pill on the chosen one.
#include "GantrixUI/controls/ChipPicker.h"

#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/CastShadow.h"
#include "GantrixUI/glass/ControlPaint.h"
#include "GantrixUI/motion/Motion.h"

namespace gantrix
{

namespace
{

// Sizes in pixels: the capsule's inset around the chips, the gap between chips, the text padding
// on each side of a chip, and a chip's least height.
constexpr double outerPadding = 2;
constexpr double spacing = 2;
constexpr double chipPadding = 10;
constexpr double chipHeight = 24;

/// The accent shadow under the chosen chip's pill.
ShadowSpec pillShadow(const ViewEnv &env)
{
    // Both the painted pill and the cast shadow's reach use this spec, so the two match.
    return colorShadow(env.accent.top.resolve(env.colorScheme), 0.3, 5, 1);
}

QFont chipFont(bool chosen)
{
    QFont font = Font::system12Medium();
    // Only the weight differs between chosen and unchosen chips. Widths are measured with the
    // chosen weight, so choosing a chip never moves the row.
    font.setWeight(chosen ? QFont::DemiBold : QFont::Medium);
    return font;
}

/// One chip: its text, as wide as the semibold text whether chosen or not.
class Chip final : public QAbstractButton, public AccessibleControl
{
public:
    Chip(const QString &label, ChipPicker *picker, int index)
        : QAbstractButton(picker)
        , m_picker(picker)
        , m_index(index)
    {
        AccessibleControl::adopt(this);
        setText(label);
        setFocusPolicy(Qt::StrongFocus);
        // Measuring with the semibold font fixes the width. The height is at least 24, so text 15
        // high still gives a 24-high chip.
        const QFontMetricsF metrics(chipFont(true));
        setFixedSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(label) + 2 * chipPadding)),
            static_cast<int>(std::ceil(std::max(chipHeight, metrics.height()))));
        // A click goes through the picker, so the binding is written and the picker refreshes.
        connect(this, &QAbstractButton::clicked, picker, [picker, index] {
            picker->choose(index);
        });
    }

    // Asks the host's binding each time, so this is right even before a refresh.
    bool chosen() const { return m_picker->selectedIndex() == m_index; }

    // a tab is selected, a choice checked, as a reader announces each
    QAccessible::Role accessRole() const override
    {
        return m_picker->reading() == ChipPicker::Reading::tabs ? QAccessible::PageTab : QAccessible::RadioButton;
    }
    QString accessName() const override { return text(); }
    void addAccessStates(QAccessible::State &state) const override
    {
        if (m_picker->reading() == ChipPicker::Reading::tabs) {
            state.selectable = true;
            state.selected = chosen();
        } else {
            state.checkable = true;
            state.checked = chosen();
        }
    }
    void press() override { click(); }

protected:
    // Only the capsule counts for a hit, not the square corners.
    bool hitButton(const QPoint &pos) const override { return Look::capsule(rect()).contains(QPointF(pos)); }

    void keyPressEvent(QKeyEvent *event) override
    {
        // arrows move the choice between chips, as in a tab row or a group of radio buttons
        const int key = event->key();
        const bool choice = m_picker->reading() == ChipPicker::Reading::choice;
        // Left and Right always step. Up and Down step only when read as a choice.
        const int step = key == Qt::Key_Left || (choice && key == Qt::Key_Up) ? -1
            : key == Qt::Key_Right || (choice && key == Qt::Key_Down)         ? 1
                                                                              : 0;
        if (step != 0) {
            const int next = m_index + step;
            if (next >= 0 && next < m_picker->count()) {
                // The focus moves with the choice, and choose() then refreshes, which makes this
                // chip the one Tab stop.
                m_picker->chip(next)->setFocus(Qt::TabFocusReason);
                m_picker->choose(next);
            }
            // The arrow is swallowed even at either end: Left on chip 0 gives -1 and does nothing.
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const ViewEnv env = ViewEnv::of(this);
        QPainter painter(this);
        ControlPaint::prepare(painter, *this);
        const bool on = chosen();
        painter.setFont(chipFont(on));
        painter.setPen((on ? Ink::onAccent() : Ink::secondary()).resolve(env.colorScheme));
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (hasFocus()) {
            // on the accent pill an accent ring would vanish: the chosen chip's ring is in the pill's text colour
            const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1);
            const QColor ring = (on ? Ink::onAccent() : env.accent.top).resolve(env.colorScheme);
            Look::strokeInside(painter, inner, inner.height() / 2, 1.5, ring);
        }
    }

private:
    ChipPicker *m_picker;
    int m_index;
};

} // namespace

ChipPicker::ChipPicker(QString title,
    std::vector<QString> labels,
    std::function<std::optional<int>()> selected,
    std::function<void(int)> choose,
    QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_selected(std::move(selected))
    , m_choose(std::move(choose))
{
    AccessibleControl::adopt(this);
    // one row of chips, never squeezed nor stretched
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        m_chips.push_back(new Chip(labels[i], this, static_cast<int>(i)));
    }
    // a picker placed by hand, never laid out, has that size too
    resize(sizeHint());
    // Chip sizes were fixed in the chips' constructors, so they can be placed now.
    layoutChips();
    // Starts at the current selection, so the first refresh animates only after a real change.
    m_shown = m_selected();
    // The first pill sits on its chip without sliding.
    m_pill = pillTarget();
    rovingStops();
    // the pill's shadow falls past the row's capsule too
    CastShadow::cast(this, CastShadow::reach(pillShadow(ViewEnv::of(this))), [this] {
        if (!m_pill) {
            return std::vector<CastShadow::Shape>();
        }
        return std::vector<CastShadow::Shape>{{*m_pill, m_pill->height() / 2, pillShadow(ViewEnv::of(this))}};
    });
}

ChipPicker::~ChipPicker() = default;

void ChipPicker::choose(int index)
{
    // Out-of-range indices are dropped before reaching the host's chooser, which indexes options
    // with at().
    if (index < 0 || index >= count()) {
        return;
    }
    // The binding is written first and refresh() re-reads it. If the host keeps its old value,
    // nothing slides.
    m_choose(index);
    refresh();
}

void ChipPicker::refresh()
{
    const std::optional<int> now = m_selected();
    // Only a real change slides the pill, tells assistive technology, and moves the Tab stop.
    // Every call repaints.
    if (now != m_shown) {
        const std::optional<int> before = m_shown;
        m_shown = now;
        slidePill();
        // the chip left and the chip chosen
        const Change told = m_reading == Reading::tabs ? Change::selected : Change::checked;
        // Both the old and the new index are announced, each only when in range: a move from 1 to
        // 2 announces chips 1 and 2.
        for (const std::optional<int> &at : {before, now}) {
            if (at && *at >= 0 && *at < count()) {
                AccessibleControl::changed(chip(*at), told);
            }
        }
        rovingStops();
    }
    // Each chip repaints, since its weight and colour follow the selection.
    for (QAbstractButton *chip : m_chips) {
        chip->update();
    }
    update();
}

void ChipPicker::setReading(Reading reading)
{
    // Only stored: roles and states are read whenever assistive technology asks, and nothing is
    // announced now.
    m_reading = reading;
}

void ChipPicker::rovingStops()
{
    const std::optional<int> chosen = m_selected();
    // With no valid selection, chip 0 is the Tab stop; with no chips, nothing changes.
    const int stop = chosen && *chosen >= 0 && *chosen < count() ? *chosen : 0;
    for (int i = 0; i < count(); ++i) {
        // the others still take a click and the focus command of assistive technology
        chip(i)->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

QSize ChipPicker::sizeHint() const
{
    // Chips 50 and 60 wide on a 24 line give 2·2 + 110 + 2 = 116 wide and 24 + 4 = 28 high.
    double width = 2 * outerPadding;
    for (const QAbstractButton *chip : m_chips) {
        width += chip->width();
    }
    // The max keeps an empty picker at 4 wide instead of 2.
    width += spacing * std::max<double>(0, count() - 1);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(lineHeight() + 2 * outerPadding))};
}

double ChipPicker::lineHeight() const
{
    // Starts at chipHeight, so even an empty picker keeps a 24 line.
    double height = chipHeight;
    for (const QAbstractButton *chip : m_chips) {
        height = std::max(height, static_cast<double>(chip->height()));
    }
    return height;
}

void ChipPicker::layoutChips()
{
    // left to right on one line, each chip centred on it
    double x = outerPadding;
    for (QAbstractButton *chip : m_chips) {
        // Centres each chip on the line: a 24-high chip on a 26 line lands at y = 2 + 1 = 3.
        chip->move(static_cast<int>(x), static_cast<int>(outerPadding + (lineHeight() - chip->height()) / 2));
        x += chip->width() + spacing;
    }
}

std::optional<QRectF> ChipPicker::pillTarget() const
{
    const std::optional<int> index = m_selected();
    if (!index || *index < 0 || *index >= count()) {
        return std::nullopt;
    }
    // Uses the chip's geometry in picker coordinates, so the chips must already be laid out.
    return QRectF(chip(*index)->geometry());
}

void ChipPicker::slidePill()
{
    // A running slide stops where it is. m_pill keeps its last frame, so the new slide starts from
    // there.
    if (m_slide) {
        m_slide->stop();
        m_slide->deleteLater();
    }
    const std::optional<QRectF> target = pillTarget();
    // without a pill on screen there is nothing to slide from: it appears at its chip
    if (!m_pill || !target) {
        // With no target the pill vanishes at once rather than sliding away.
        m_pill = target;
        update();
        CastShadow::changed(this);
        return;
    }
    const QRectF from = *m_pill;
    const QRectF to = *target;
    // Each frame moves all four edges by t: at t = 0.5, a pill going from x 2 to x 54 sits at 28.
    ControlPaint::animate(this, m_slide, Motion::standardSpring(ReduceMotion::of(this)), [this, from, to](double t) {
        const auto at = [t](double a, double b) {
            return a + (b - a) * t;
        };
        m_pill = QRectF(at(from.x(), to.x()),
            at(from.y(), to.y()),
            at(from.width(), to.width()),
            at(from.height(), to.height()));
        update();
        // The shadow is asked again each frame so it follows the pill.
        CastShadow::changed(this);
    });
}

bool ChipPicker::event(QEvent *event)
{
    if (event->type() == ViewEnv::changeType()) {
        update();
    }
    return QWidget::event(event);
}

void ChipPicker::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    const ColorScheme scheme = env.colorScheme;
    QPainter painter(this);
    ControlPaint::prepare(painter, *this);
    const QRectF bounds = rect();
    const double radius = bounds.height() / 2;
    painter.fillPath(Look::capsule(bounds), Surface::subtle().resolve(scheme));
    if (m_pill) {
        const QRectF pill = *m_pill;
        // Painted in order: the track, then the pill's shadow, its accent fill and a 25% white
        // rim. The outer rim comes last, over everything.
        Look::paintShadow(painter, pill, pill.height() / 2, pillShadow(env));
        Look::fillAccent(painter, Look::capsule(pill), env.accent, scheme);
        Look::strokeInside(painter, pill, pill.height() / 2, 1, QColor::fromRgbF(1, 1, 1, 0.25F));
    }
    Look::strokeInside(painter, bounds, radius, 1, Surface::raised().resolve(scheme));
}

} // namespace gantrix
