// ChipPicker: a segmented row of text chips with a sliding accent pill on the chosen one.
#include "GantrixUI/controls/ChipPicker.h"

#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>

#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/ControlPaint.h"
#include "GantrixUI/motion/Motion.h"

namespace gantrix
{

namespace
{

constexpr double outerPadding = 2;
constexpr double spacing = 2;
constexpr double chipPadding = 10;
constexpr double chipHeight = 24;

QFont chipFont(bool chosen)
{
    QFont font = Font::system12Medium();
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
        setCursor(Qt::PointingHandCursor);
        const QFontMetricsF metrics(chipFont(true));
        setFixedSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(label) + 2 * chipPadding)),
            static_cast<int>(std::ceil(std::max(chipHeight, metrics.height()))));
        connect(this, &QAbstractButton::clicked, picker, [picker, index] {
            picker->choose(index);
        });
    }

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
    bool hitButton(const QPoint &pos) const override { return Look::capsule(rect()).contains(QPointF(pos)); }

    void keyPressEvent(QKeyEvent *event) override
    {
        // arrows move the choice between chips, as in a tab row or a group of radio buttons
        const int key = event->key();
        const bool choice = m_picker->reading() == ChipPicker::Reading::choice;
        const int step = key == Qt::Key_Left || (choice && key == Qt::Key_Up) ? -1
            : key == Qt::Key_Right || (choice && key == Qt::Key_Down)         ? 1
                                                                              : 0;
        if (step != 0) {
            const int next = m_index + step;
            if (next >= 0 && next < m_picker->count()) {
                m_picker->chip(next)->setFocus(Qt::TabFocusReason);
                m_picker->choose(next);
            }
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
            const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1);
            Look::strokeInside(painter, inner, inner.height() / 2, 1.5, env.accent.top.resolve(env.colorScheme));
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
    // as wide as its chips on one line where there is room, on more lines where there is not
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        m_chips.push_back(new Chip(labels[i], this, static_cast<int>(i)));
    }
    // all chips on one line until someone gives it less room; the size it has before then says nothing
    resize(oneLineWidth(), heightForWidth(oneLineWidth()));
    layoutChips();
    m_shown = m_selected();
    m_pill = pillTarget();
    rovingStops();
}

ChipPicker::~ChipPicker() = default;

void ChipPicker::choose(int index)
{
    if (index < 0 || index >= count()) {
        return;
    }
    m_choose(index);
    refresh();
}

void ChipPicker::refresh()
{
    const std::optional<int> now = m_selected();
    if (now != m_shown) {
        const std::optional<int> before = m_shown;
        m_shown = now;
        slidePill();
        // the chip left and the chip chosen
        const Change told = m_reading == Reading::tabs ? Change::selected : Change::checked;
        for (const std::optional<int> &at : {before, now}) {
            if (at && *at >= 0 && *at < count()) {
                AccessibleControl::changed(chip(*at), told);
            }
        }
        rovingStops();
    }
    for (QAbstractButton *chip : m_chips) {
        chip->update();
    }
    update();
}

void ChipPicker::setReading(Reading reading)
{
    m_reading = reading;
}

void ChipPicker::rovingStops()
{
    const std::optional<int> chosen = m_selected();
    const int stop = chosen && *chosen >= 0 && *chosen < count() ? *chosen : 0;
    for (int i = 0; i < count(); ++i) {
        // the others still take a click and the focus command of assistive technology
        chip(i)->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

int ChipPicker::oneLineWidth() const
{
    double width = 2 * outerPadding;
    for (const QAbstractButton *chip : m_chips) {
        width += chip->width();
    }
    width += spacing * std::max<double>(0, count() - 1);
    return static_cast<int>(std::ceil(width));
}

QSize ChipPicker::sizeHint() const
{
    // as tall as the lines the chips take at the width given now (a fixed height follows it)
    const int lines = static_cast<int>(lineHeight() + 2 * outerPadding);
    return QSize(oneLineWidth(), std::max(lines, heightForWidth(width())));
}

QSize ChipPicker::minimumSizeHint() const
{
    // the widest chip on a line of its own; the height follows the width
    double widest = 0;
    for (const QAbstractButton *chip : m_chips) {
        widest = std::max(widest, static_cast<double>(chip->width()));
    }
    return QSize(static_cast<int>(widest + 2 * outerPadding), static_cast<int>(lineHeight() + 2 * outerPadding));
}

int ChipPicker::heightForWidth(int width) const
{
    const std::vector<QPointF> places = chipPlaces(width);
    const double bottom = places.empty() ? lineHeight() : places.back().y() + lineHeight();
    return static_cast<int>(std::ceil(bottom + outerPadding));
}

double ChipPicker::lineHeight() const
{
    double height = chipHeight;
    for (const QAbstractButton *chip : m_chips) {
        height = std::max(height, static_cast<double>(chip->height()));
    }
    return height;
}

std::vector<QPointF> ChipPicker::chipPlaces(int width) const
{
    // left to right, a new line when the next chip would pass the right edge
    std::vector<QPointF> places;
    double x = outerPadding;
    double y = outerPadding;
    for (const QAbstractButton *chip : m_chips) {
        if (x > outerPadding && x + chip->width() > width - outerPadding) {
            x = outerPadding;
            y += lineHeight() + spacing;
        }
        places.emplace_back(x, y);
        x += chip->width() + spacing;
    }
    return places;
}

bool ChipPicker::wraps() const
{
    const std::vector<QPointF> places = chipPlaces(width());
    return !places.empty() && places.back().y() > outerPadding;
}

void ChipPicker::layoutChips()
{
    const std::vector<QPointF> places = chipPlaces(width());
    for (std::size_t i = 0; i < places.size(); ++i) {
        QAbstractButton *chip = m_chips[i];
        chip->move(static_cast<int>(places[i].x()),
            static_cast<int>(places[i].y() + (lineHeight() - chip->height()) / 2));
    }
}

std::optional<QRectF> ChipPicker::pillTarget() const
{
    const std::optional<int> index = m_selected();
    if (!index || *index < 0 || *index >= count()) {
        return std::nullopt;
    }
    return QRectF(chip(*index)->geometry());
}

void ChipPicker::slidePill()
{
    if (m_slide) {
        m_slide->stop();
        m_slide->deleteLater();
    }
    const std::optional<QRectF> target = pillTarget();
    // without a pill on screen there is nothing to slide from: it appears at its chip
    if (!m_pill || !target) {
        m_pill = target;
        update();
        return;
    }
    const QRectF from = *m_pill;
    const QRectF to = *target;
    ControlPaint::animate(this, m_slide, Motion::standardSpring(ReduceMotion::of(this)), [this, from, to](double t) {
        const auto at = [t](double a, double b) {
            return a + (b - a) * t;
        };
        m_pill = QRectF(at(from.x(), to.x()),
            at(from.y(), to.y()),
            at(from.width(), to.width()),
            at(from.height(), to.height()));
        update();
    });
}

void ChipPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (heightForWidth(event->size().width()) != heightForWidth(event->oldSize().width())) {
        // the chips take another number of lines: the layout gives the new height
        updateGeometry();
    }
    layoutChips();
    if (!m_slide) {
        m_pill = pillTarget();
    }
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
    // one line is a capsule; lines below one another sit in a rounded box with the same ends
    const double radius = wraps() ? lineHeight() / 2 + outerPadding : bounds.height() / 2;
    painter.fillPath(Look::continuousRoundedRect(bounds, radius), Surface::subtle().resolve(scheme));
    if (m_pill) {
        const QRectF pill = *m_pill;
        Look::paintShadow(painter, pill, pill.height() / 2, colorShadow(env.accent.top.resolve(scheme), 0.3, 5, 1));
        Look::fillAccent(painter, Look::capsule(pill), env.accent, scheme);
        Look::strokeInside(painter, pill, pill.height() / 2, 1, QColor::fromRgbF(1, 1, 1, 0.25F));
    }
    Look::strokeInside(painter, bounds, radius, 1, Surface::raised().resolve(scheme));
}

} // namespace gantrix
