// The three-state tick mark, TickBox that follows its host's state, and TickToggle.
#include "GantrixUI/controls/TickBox.h"

#include <cmath>
#include <utility>

#include <QFontMetricsF>
#include <QPainter>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/ControlPaint.h"
#include "GantrixUI/motion/Motion.h"
#include "Platform/QtText.h"

namespace gantrix
{

namespace
{

// The gap between mark and label; both sizeHint and paintEvent use it, so the measured and drawn
// label positions agree.
constexpr double labelSpacing = 8;

using platform::qs;

void paintLayer(QPainter &painter,
    const QRectF &rect,
    const TickBoxMark::MarkLook &look,
    const Accent &accent,
    ColorScheme s)
{
    const double r = TickBoxMark::radius;
    const QPainterPath shape = Look::continuousRoundedRect(rect, r);
    if (look.fill == TickBoxMark::Fill::accent) {
        Look::fillAccent(painter, shape, accent, s);
    } else {
        painter.fillPath(shape, Surface::subtle().resolve(s));
    }
    // A ticked or mixed look has no border colour, so it gets white, which the look dims to 0.25
    // opacity.
    const QColor border = look.border ? look.border->resolve(s) : QColor(Qt::white);
    Look::strokeInside(painter, rect, r, look.borderWidth, ControlPaint::withOpacity(border, look.borderOpacity));
    const QColor onAccent = Ink::onAccent().resolve(s);
    if (look.glyph == TickBoxMark::Glyph::check) {
        // Subtracting (5, 5) from the centre and taking a 10 x 10 size centres the check glyph in
        // the mark.
        Symbol::paint(painter, QRectF(rect.center() - QPointF(5, 5), QSizeF(10, 10)), "checkmark", onAccent);
    } else if (look.glyph == TickBoxMark::Glyph::bar) {
        // An 8 x 2 capsule centred the same way draws the mixed state's bar.
        painter.fillPath(Look::capsule(QRectF(rect.center() - QPointF(4, 1), QSizeF(8, 2))), onAccent);
    }
}

/// Where a toggle draws its mark: at its left edge, in the middle of its height.
QRectF markRect(const QWidget &toggle)
{
    // The 17 px mark is centred vertically in double arithmetic; for example, a 25 px tall toggle
    // puts it at y = 4, and a 20 px one at y = 1.5.
    return QRectF(0, (toggle.height() - TickBoxMark::side) / 2, TickBoxMark::side, TickBoxMark::side);
}

/// Runs the cross-fade from the old look to the new one with the standard spring.
void runFade(QWidget *widget, QPointer<MotionAnimation> &fade, double &progress)
{
    // Resetting to 0 first makes the next paint show the old mark at full opacity and the new one
    // invisible.
    progress = 0;
    ControlPaint::animate(widget,
        fade,
        Motion::standardSpring(ReduceMotion::of(widget)),
        [widget, &progress](double t) {
            // The value is clamped so the opacities derived from it stay within 0..1 whatever
            // value the animation reports.
            progress = std::clamp(t, 0.0, 1.0);
            widget->update();
        });
    widget->update();
}

void paintFading(QPainter &painter,
    const QRectF &rect,
    TickState from,
    TickState to,
    double progress,
    bool enabled,
    bool focused,
    const ViewEnv &env)
{
    // The old mark fades out only while the two states differ. It is drawn without focus, so just
    // one ring appears; at progress 0.3 the old mark shows at 0.7 and the new one at 0.3.
    if (progress < 1 && from != to) {
        painter.setOpacity(1 - progress);
        TickBoxMark::paint(painter, rect, from, enabled, false, env.accent, env.colorScheme);
        painter.setOpacity(progress);
    }
    TickBoxMark::paint(painter, rect, to, enabled, focused, env.accent, env.colorScheme);
    // Opacity is reset so anything drawn afterwards, such as the toggle's label, is opaque.
    painter.setOpacity(1);
}

} // namespace

// The on and mixed looks differ only in glyph. The off case breaks out to the shared return, whose
// border uses tertiary ink when enabled and primary ink when disabled.
TickBoxMark::MarkLook TickBoxMark::look(TickState state, bool enabled)
{
    switch (state) {
    case TickState::on:
        return MarkLook{Fill::accent, nullptr, 0.25, 1, Glyph::check};
    case TickState::mixed:
        return MarkLook{Fill::accent, nullptr, 0.25, 1, Glyph::bar};
    case TickState::off:
        break;
    }
    return MarkLook{Fill::subtle, enabled ? &Ink::tertiary() : &Ink::primary(), 0.75, 1.25, Glyph::none};
}

void TickBoxMark::paint(QPainter &painter,
    const QRectF &rect,
    TickState state,
    bool enabled,
    bool focused,
    const Accent &accent,
    ColorScheme scheme)
{
    // save/restore keeps the antialiasing change from leaking into the caller's painter while
    // keeping the opacity the caller set.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintLayer(painter, rect, look(state, enabled), accent, scheme);
    if (focused) {
        // around the mark, never on it: a ticked mark is filled with the accent a ring on it would vanish in
        ControlPaint::focusRing(painter, rect, radius, accent.top.resolve(scheme));
    }
    painter.restore();
}

// m_previous starts equal to the state and m_progress at 1, so the first paint shows only the
// current mark.
TickBox::TickBox(std::optional<QString> label,
    TickState state,
    bool enabled,
    std::function<void()> toggle,
    QWidget *parent)
    : QAbstractButton(parent)
    , m_label(std::move(label))
    , m_state(state)
    , m_previous(state)
    , m_toggle(std::move(toggle))
{
    AccessibleControl::adopt(this);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::StrongFocus);
    // The focus ring is cast around the whole widget, with the mark's corner radius.
    ControlPaint::castFocusRing(this, [this] {
        return std::pair(QRectF(rect()), TickBoxMark::radius);
    });
    setEnabled(enabled);
    // A click only runs the host's toggle; the shown state changes only when the host calls
    // setState.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_toggle) {
            m_toggle();
        }
    });
}

TickBox::TickBox(bool isOn, bool enabled, std::function<void()> toggle, QWidget *parent)
    : TickBox(std::nullopt, isOn ? TickState::on : TickState::off, enabled, std::move(toggle), parent)
{
}

TickBox::~TickBox() = default;

void TickBox::setState(TickState state)
{
    // Setting the same state again starts no fade and raises no accessibility event.
    if (state == m_state) {
        return;
    }
    // The old state is saved before the new one is stored, so the fade runs from the state just
    // left.
    m_previous = m_state;
    m_state = state;
    runFade(this, m_fade, m_progress);
    // one change, one event: a screen reader speaks the checked state, and would speak any other word told with it
    AccessibleControl::changed(this, Change::checked);
}

QString TickBox::accessName() const
{
    // Without a label, the accessible name is empty.
    return m_label.value_or(QString());
}

QString TickBox::accessValue() const
{
    return qs(Copy::Ticks::state(m_state));
}

void TickBox::addAccessStates(QAccessible::State &state) const
{
    state.checkable = true;
    state.checked = m_state == TickState::on;
    // A mixed state is reported as mixed and is not checked.
    state.checkStateMixed = m_state == TickState::mixed;
}

void TickBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFading(painter, rect(), m_previous, m_state, m_progress, isEnabled(), hasFocus(), ViewEnv::of(this));
}

TickToggle::TickToggle(const QString &label, bool isOn, QWidget *parent)
    : QAbstractButton(parent)
    , m_previous(isOn)
{
    AccessibleControl::adopt(this);
    setText(label);
    // Being checkable, the toggle flips its own checked state on a click, unlike TickBox, and the
    // toggled handler fades from the opposite of the new value.
    setCheckable(true);
    setChecked(isOn);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // no cast past its edges: the picker's first frame, drawn before the tray is built, must not wait on one
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // the button tells assistive technology of its checked state itself, and nothing more: its "On" or "Off" is
        // read with it
        animate(!on);
    });
}

TickToggle::~TickToggle() = default;

QSize TickToggle::sizeHint() const
{
    // With labels hidden, the hint is the 17 x 17 mark alone.
    if (ViewEnv::of(this).labelsHidden) {
        return QSize(17, 17);
    }
    const QFontMetricsF metrics(Font::plain13());
    // For example, a label 40.3 px wide gives 17 + 8 + 40.3 = 65.3, rounded up to 66; the height
    // is the taller of the mark and the font.
    const double width = TickBoxMark::side + labelSpacing + metrics.horizontalAdvance(text());
    return QSize(static_cast<int>(std::ceil(width)),
        static_cast<int>(std::ceil(std::max(TickBoxMark::side, metrics.height()))));
}

QString TickToggle::accessValue() const
{
    return qs(isChecked() ? Copy::on() : Copy::off());
}

void TickToggle::addAccessStates(QAccessible::State &state) const
{
    state.checkable = true;
    state.checked = isChecked();
}

void TickToggle::animate(bool from)
{
    m_previous = from;
    runFade(this, m_fade, m_progress);
}

bool TickToggle::event(QEvent *event)
{
    if (event->type() == ViewEnv::changeType()) {
        // An environment change can hide or show the label, which changes the size hint, so the
        // layout is asked to measure again.
        updateGeometry();
        update();
    }
    return QAbstractButton::event(event);
}

void TickToggle::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    const QRectF mark = markRect(*this);
    const auto state = [](bool on) {
        return on ? TickState::on : TickState::off;
    };
    paintFading(painter, mark, state(m_previous), state(isChecked()), m_progress, true, hasFocus(), env);
    if (!env.labelsHidden) {
        painter.setFont(Font::plain13());
        painter.setPen(Ink::primary().resolve(env.colorScheme));
        // The label fills the width after the mark and the gap, on a single line centred
        // vertically.
        painter.drawText(QRectF(mark.right() + labelSpacing, 0, width() - mark.right() - labelSpacing, height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            text());
    }
}

} // namespace gantrix
