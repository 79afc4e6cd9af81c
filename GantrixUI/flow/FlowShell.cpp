// The tool window's shell pieces below its areas: action bar, way back and done card.
#include "GantrixUI/flow/FlowShell.h"

#include <QClipboard>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVariantAnimation>

#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/BusyBar.h"
#include "GantrixUI/foundation/EvenDigits.h"
#include "GantrixUI/foundation/FlexibleGap.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/KeyPolicy.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/MotionPieces.h"
#include "Platform/QtText.h"

namespace gantrix
{

namespace
{

using platform::qs;

/// The note as a link: a flat button whose digits take cells of one width, on one line cut at its end when the bar
/// has less room than it asks for.
class NoteLink final : public QPushButton
{
public:
    // A fixed vertical policy keeps the link at its one-line height.
    explicit NoteLink(const QString &text)
        : QPushButton(text)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // The extra width from `EvenDigits::extra` makes room for digits drawn in equal cells,
        // which are wider than the style's own measure.
        const QSize own = QPushButton::sizeHint();
        return {own.width() + EvenDigits::extra(font(), text()), own.height()};
    }
    // A zero minimum width lets the layout squeeze the link below its text width; `paintEvent`
    // then cuts the text to fit.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // the style draws the button without its text (focus included); the text follows in cells
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        // The text colour follows the enabled state, because the style no longer draws the text.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        const QRectF box(contentsRect());
        // The text is cut to the contents width before drawing, so a squeezed link ends in an
        // ellipsis and does not overflow.
        EvenDigits::draw(painter,
            box,
            Qt::AlignLeft | Qt::AlignVCenter,
            EvenDigits::elided(font(), text(), Qt::ElideRight, box.width()));
    }
};

} // namespace

ActionBar::ActionBar(Content content, QWidget *parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    // The 18-point margins on each side, with the 72 minimum height, give the bar its height.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(12);
    setMinimumHeight(72);
    // Both the button and the Ctrl+Return shortcut go through this lambda, so neither runs the
    // action while it is disabled or has no `run`.
    auto run = [this] {
        if (m_content.enabled && m_content.run) {
            m_content.run();
        }
    };
    // A busy bar takes the whole row at stretch 1. The early return means there is no summary, no
    // note, no main button and no shortcut while busy.
    if (m_content.busy) {
        row->addWidget(new BusyBar(m_content.busy->sentence, m_content.busy->value, m_content.busy->stop), 1);
        return;
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *line = new InkLabel(qs(m_content.line), Font::plain13(), Ink::secondary());
    line->setObjectName(QStringLiteral("line"));
    line->setEvenDigits(true);
    // one line cut at its end when long: it takes its own width where there is room, never more than the bar has
    line->setElided(true);
    line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    column->addWidget(line);
    // A note with an action becomes a flat clickable link; without one it is plain secondary text.
    if (m_content.note) {
        const Note &note = *m_content.note;
        if (note.run) {
            auto *link = new NoteLink(qs(note.text));
            link->setFlat(true);
            link->setFont(Font::plain11_5());
            link->setAccessibleDescription(qs(note.hint));
            // The style sheet strips the border and padding so the link lines up with the summary
            // text above it.
            link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
            link->setObjectName(QStringLiteral("note"));
            followInk(link, std::nullopt);
            connect(link, &QPushButton::clicked, this, [run = note.run] {
                run();
            });
            column->addWidget(link, 0, Qt::AlignLeft);
        } else {
            auto *text = new InkLabel(qs(note.text), Font::plain11_5(), Ink::secondary());
            text->setObjectName(QStringLiteral("note"));
            text->setEvenDigits(true);
            // one line cut at its end, as the summary above it
            text->setElided(true);
            text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            column->addWidget(text);
        }
    }
    row->addLayout(column);
    // The flexible gap pushes the main button to the trailing edge and keeps at least 12 points
    // between it and the text.
    addFlexibleGap(row, 12);
    m_main = new PillButton(qs(m_content.action), true, true);
    m_main->setEnabled(m_content.enabled);
    connect(m_main, &QAbstractButton::clicked, this, run);
    row->addWidget(m_main);
    // Return where the keys are on no button presses it (only while it can be pressed); Ctrl+Return runs it from
    // anywhere in the window, a focused button too
    KeyPolicy::setDefault(m_main, m_content.returnKey);
    // The shortcut's enabled state is fixed here from `content.enabled`; the bar is not changed
    // after construction.
    auto *commandReturn = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Return), this);
    commandReturn->setEnabled(m_content.enabled);
    connect(commandReturn, &QShortcut::activated, this, run);
}

// The card colour is filled at 0.6 opacity, then a 1-pixel hairline is drawn across the top edge
// at full opacity.
void ActionBar::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setOpacity(0.6);
    painter.fillRect(rect(), Surface::card().resolve(env.colorScheme));
    painter.setOpacity(1);
    painter.fillRect(QRectF(0, 0, width(), 1), Surface::hairline().resolve(env.colorScheme));
}

namespace
{

/// The skipped list's card: the glass card fill, its stroke and its shadow, corner radius 14.
class SkippedCard final : public QWidget
{
public:
    // The shadow is cast with the same 14 radius the paint uses, so shadow and card corners agree.
    SkippedCard() { GlassCard::castShadow(this, 14); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        GlassCard::paint(painter, QRectF(rect()), 14, ViewEnv::of(this).colorScheme);
    }
};

} // namespace

// Stretches on both sides centre the label and button as one group.
WayBack::WayBack(std::function<void()> run, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    row->addWidget(new InkLabel(qs(Copy::Flow::changedMind()), Font::plain13(), Ink::secondary()));
    QFont semibold = Font::plain13();
    semibold.setWeight(QFont::DemiBold);
    auto *button = new QPushButton(qs(Copy::Flow::putBack()));
    button->setFlat(true);
    button->setFont(semibold);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    button->setCursor(Qt::PointingHandCursor);
    row->addWidget(button);
    row->addStretch(1);
    if (run) {
        m_button = button;
        followInk(button, std::nullopt);
        connect(button, &QPushButton::clicked, this, [run = std::move(run)] {
            run();
        });
    } else {
        // invisible and silent to assistive technology, but keeping its place so the card keeps its height
        for (QWidget *child : findChildren<QWidget *>()) {
            QSizePolicy policy = child->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            child->setSizePolicy(policy);
            child->hide();
        }
    }
}

// The card is capped at 440 wide; its height comes from the stack.
DoneCard::DoneCard(Content content, QWidget *parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(8);
    setMaximumWidth(440);
    // a taller card keeps its pieces at their own heights and centres them, rather than growing the line
    stack->addStretch(1);
    // The check mark is drawn at size 44 and centred horizontally.
    stack->addWidget(new CheckDraw(44), 0, Qt::AlignHCenter);
    stack->addSpacing(4);
    m_number = new RollingNumber(0, {}, Font::rounded42Bold());
    m_number->setInk(Ink::primary());
    stack->addWidget(m_number, 0, Qt::AlignHCenter);
    // The number is set to 0 before first show; `showEvent` counts it up to the content's value.
    setShown(0);
    auto *line = new InkLabel(qs(m_content.line), Font::plain13(), Ink::secondary());
    line->setAlignment(Qt::AlignHCenter);
    line->setWordWrap(true);
    stack->addWidget(line);
    // The skipped card appears only when the list has items; a `skippedAll` count on its own does
    // not add it.
    if (!m_content.skipped.empty()) {
        stack->addSpacing(8);
        auto *card = new SkippedCard;
        card->setObjectName(QStringLiteral("skipped"));
        auto *list = new QVBoxLayout(card);
        list->setContentsMargins(12, 12, 12, 12);
        list->setSpacing(4);
        auto *header = new QHBoxLayout;
        // The header count comes from `skippedCount`, so it can exceed the number of lines listed
        // below it.
        auto *count = new SectionLabel(qs(Copy::Flow::skipped(skippedCount(m_content.skipped, m_content.skippedAll))));
        count->setObjectName(QStringLiteral("skippedHeader"));
        header->addWidget(count);
        header->addStretch(1);
        auto *copy = new PillButton(qs(Copy::Flow::copy()), false, false);
        copy->setObjectName(QStringLiteral("copy"));
        connect(copy, &QAbstractButton::clicked, this, &DoneCard::copySkipped);
        header->addWidget(copy);
        list->addLayout(header);
        for (const Skipped &item : m_content.skipped) {
            auto *itemLine = new InkLabel(qs(item.name + ": " + item.reason), Font::plain11_5(), Ink::tertiary());
            itemLine->setElided(true);
            list->addWidget(itemLine);
        }
        stack->addWidget(card);
    }
    stack->addSpacing(16);
    m_next = new PillButton(qs(m_content.next.title), true, true);
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_content.next.run) {
            m_content.next.run();
        }
    });
    stack->addWidget(m_next, 0, Qt::AlignHCenter);
    // Return where the keys are on no button goes on, and so does Escape wherever they are
    KeyPolicy::setDefault(m_next);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape anywhere in the card clicks the next button, running the same path as a mouse click.
    connect(escape, &QShortcut::activated, m_next, &QAbstractButton::click);
    stack->addWidget(new WayBack(m_content.putBack));
    stack->addStretch(1);
}

DoneCard::~DoneCard() = default;

// A `skippedAll` with its own copy function wins; otherwise each item is one "name: reason" line,
// joined with newlines and with no trailing newline. For example, items a/x and b/y give "a: x\nb:
// y", and an empty list gives "".
std::string DoneCard::copyText(const std::vector<Skipped> &skipped, const std::optional<SkippedAll> &all)
{
    if (all && all->copy) {
        return all->copy();
    }
    std::string text;
    for (const Skipped &item : skipped) {
        if (!text.empty()) {
            text += '\n';
        }
        text += item.name + ": " + item.reason;
    }
    return text;
}

// A present `skippedAll` gives its count even when the list is shorter.
std::int64_t DoneCard::skippedCount(const std::vector<Skipped> &skipped, const std::optional<SkippedAll> &all)
{
    return all ? all->count : static_cast<std::int64_t>(skipped.size());
}

void DoneCard::copySkipped()
{
    // Without a pasteboard, the copy button does nothing.
    if (!m_content.pasteboard) {
        return;
    }
    m_content.pasteboard->clear();
    m_content.pasteboard->setText(qs(copyText(m_content.skipped, m_content.skippedAll)));
}

void DoneCard::setShown(double value)
{
    m_shown = value;
    // Without a text function, the number is shown with `QString::number` defaults.
    m_number->setValue(value, m_content.text ? qs(m_content.text(value)) : QString::number(value));
}

void DoneCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // `m_counted` makes the count-up run on the first show only; later shows keep the number where
    // it stopped.
    if (m_counted) {
        return;
    }
    m_counted = true;
    // With reduced motion, the final value is shown at once with no animation.
    if (ReduceMotion::of(this)) {
        setShown(m_content.value);
        return;
    }
    auto *count = new MotionAnimation(Motion::slow(), this);
    const double target = m_content.value;
    connect(count, &QVariantAnimation::valueChanged, this, [this, count, target] {
        setShown(count->at(0, target));
    });
    // On finishing, the number is set to `target` exactly, so the card rests on the true value
    // whatever the last animated step was.
    connect(count, &QAbstractAnimation::finished, this, [this, target] {
        setShown(target);
    });
    count->run();
}

} // namespace gantrix
