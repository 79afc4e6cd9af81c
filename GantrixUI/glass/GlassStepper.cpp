// GlassStepper: an integer stepper with minus and plus buttons around the value.
#include "GantrixUI/glass/GlassStepper.h"

#include <cmath>
#include <limits>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include "GantrixUI/foundation/EvenDigits.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/ControlPaint.h"
#include "GantrixUI/motion/Motion.h"

namespace gantrix
{

namespace
{

// Padding is the inset around both buttons, and spacing is the gap between each button and the
// middle. Across the widget that reads padding, minus, spacing, middle, spacing, plus, padding.
constexpr double padding = 2;
constexpr double spacing = 2;
// This is the least width the untyped middle takes, so a short value text still leaves room.
constexpr double minMiddle = 34;

} // namespace

GlassStepper::GlassStepper(QString title,
    Binding<int> value,
    Range range,
    int step,
    bool typed,
    std::function<QString(int)> valueText,
    QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_value(std::move(value))
    , m_range(range)
    , m_step(step)
    , m_typed(typed)
    , m_valueText(valueText ? std::move(valueText) : [](int v) {
        return QString::number(v);
    })
{
    AccessibleControl::adopt(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Both start at the bound value, so the first `refresh()` neither rolls the number nor tells
    // assistive technology of a change.
    m_shown = m_value.get();
    m_rolledFrom = m_shown;
    if (m_typed) {
        // In typed mode the widget itself takes no focus. Focus is forwarded to the entry, and the
        // filter installed next catches Up and Down there.
        setFocusPolicy(Qt::NoFocus);
        m_entry = new QLineEdit(this);
        m_entry->setFrame(false);
        m_entry->setAlignment(Qt::AlignCenter);
        m_entry->setFont(Font::rounded12Semibold());
        m_entry->setAccessibleName(m_title);
        m_entry->installEventFilter(this);
        setFocusProxy(m_entry);
        connect(m_entry, &QLineEdit::editingFinished, this, &GlassStepper::commitTyped);
    } else {
        setFocusPolicy(Qt::StrongFocus);
    }
    // The size is set before the entry is placed inside it, between the two buttons.
    resize(sizeHint());
    if (m_entry) {
        m_entry->setGeometry(static_cast<int>(padding + buttonSize + spacing),
            static_cast<int>(padding),
            static_cast<int>(middleWidth()),
            static_cast<int>(buttonSize));
    }
    refresh();
}

GlassStepper::~GlassStepper() = default;

int GlassStepper::limited(long long candidate, Range range)
{
    // The value is clamped in 64 bits and only then narrowed. With range 0..10, a candidate of 12
    // gives 10 and -3 gives 0.
    return static_cast<int>(std::min<long long>(std::max<long long>(candidate, range.lower), range.upper));
}

double GlassStepper::typedWidth(Range range)
{
    // For example, an upper bound of 1000 has 4 characters, giving 9 * 4 + 8 = 44. An upper bound
    // of 5 counts as 3 characters, giving 35.
    const auto characters = static_cast<double>(QString::number(range.upper).size());
    return 9 * std::max(3.0, characters) + 8;
}

void GlassStepper::write(long long candidate)
{
    m_value.set(limited(candidate, m_range));
    refresh();
}

void GlassStepper::stepBy(int direction)
{
    // Both operands are widened before multiplying, so value + step near the int limits cannot
    // overflow before `limited()` clamps it.
    write(static_cast<long long>(value()) + static_cast<long long>(direction) * m_step);
}

void GlassStepper::commitTyped()
{
    bool ok = false;
    const QLocale locale;
    // The text is parsed with the default locale after trimming spaces. Only a successful parse is
    // written, and it is still clamped to the range.
    const long long typedNumber = locale.toLongLong(m_entry->text().trimmed(), &ok);
    if (ok) {
        write(typedNumber);
    } else {
        // text that is no number leaves the value as it was
        refresh();
    }
}

void GlassStepper::refresh()
{
    const int now = value();
    if (m_entry) {
        QLocale locale;
        // The entry shows no group separators. Its text is replaced only when it differs, so an
        // unchanged value leaves what is being edited alone.
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        const QString text = locale.toString(now);
        if (m_entry->text() != text) {
            m_entry->setText(text);
        }
    }
    // The number rolls and the change is told only when the value differs from the one last shown.
    // Repeated refreshes with the same value do neither.
    if (now != m_shown) {
        roll(m_shown);
        m_shown = now;
        AccessibleControl::changed(this, AccessibleControl::Change::value);
    }
    // The geometry is updated because the untyped middle width follows the value text.
    updateGeometry();
    update();
}

void GlassStepper::addAccessStates(QAccessible::State &state) const
{
    // the typed entry takes the keys for it
    state.focusable = state.focusable || m_typed;
}

void GlassStepper::roll(int from)
{
    m_rolledFrom = from;
    // The roll restarts from 0, and the animation drives it towards 1 while `paintEvent` blends
    // from `m_rolledFrom` to the current value.
    m_roll = 0;
    ControlPaint::animate(this, m_rolling, Motion::standardSpring(ReduceMotion::of(this)), [this](double t) {
        m_roll = t;
        update();
    });
}

double GlassStepper::middleWidth() const
{
    if (m_typed) {
        return typedWidth(m_range);
    }
    // The typed width depends only on the range. The untyped width follows the current text and
    // never drops below `minMiddle`.
    return std::max(minMiddle, EvenDigits::width(Font::rounded12Semibold(), m_valueText(value())));
}

QRectF GlassStepper::minusRect() const
{
    return QRectF(padding, padding, buttonSize, buttonSize);
}

QRectF GlassStepper::plusRect() const
{
    // With a middle of 34 wide, the plus button starts at 2 + 22 + 2 + 34 + 2 = 62.
    return QRectF(padding + buttonSize + spacing + middleWidth() + spacing, padding, buttonSize, buttonSize);
}

QSize GlassStepper::sizeHint() const
{
    const double width = 2 * padding + 2 * buttonSize + 2 * spacing + middleWidth();
    // That gives, for instance, 86 wide (with a 34 middle) and 26 high.
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(buttonSize + 2 * padding));
}

bool GlassStepper::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Down:
        stepBy(-1);
        return true;
    case Qt::Key_Up:
        stepBy(1);
        return true;
    case Qt::Key_Left:
        if (!m_typed) {
            stepBy(-1);
            return true;
        }
        // Returning false leaves Left and Right to the entry, where they move its cursor.
        return false;
    case Qt::Key_Right:
        if (!m_typed) {
            stepBy(1);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void GlassStepper::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event->key())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GlassStepper::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF at = event->position();
    // The hit test uses the capsule shape, so a corner outside it does nothing. A button at its
    // range end does not step.
    if (Look::capsule(minusRect()).contains(at) && canStepDown()) {
        stepBy(-1);
    } else if (Look::capsule(plusRect()).contains(at) && canStepUp()) {
        stepBy(1);
    }
    // In typed mode, focus is left where it is.
    if (!m_typed) {
        setFocus(Qt::MouseFocusReason);
    }
}

bool GlassStepper::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Accepting the override makes the arrow keys arrive as key presses for `keyPressEvent`
        // instead of triggering shortcuts.
        if (!m_typed && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)) {
            event->accept();
            return true;
        }
    } else if (event->type() == ViewEnv::changeType()) {
        update();
    }
    return QWidget::event(event);
}

bool GlassStepper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_entry) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
                // a typed number counts before the step
                commitTyped();
                handleKey(key->key());
                // Returning true keeps Up and Down from reaching the entry.
                return true;
            }
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // The focus ring is drawn by this widget, so the entry's focus changes repaint it.
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GlassStepper::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    const ColorScheme scheme = env.colorScheme;
    QPainter painter(this);
    ControlPaint::prepare(painter, *this);
    const QRectF bounds = rect();
    // The ring shows when either the widget or its entry has focus.
    const bool focused = hasFocus() || (m_entry && m_entry->hasFocus());
    QColor ring = focused ? env.accent.top.resolve(scheme) : Surface::raised().resolve(scheme);
    if (focused) {
        ring.setAlphaF(0.7F);
    }
    ControlPaint::glassCapsule(painter, bounds, scheme);
    if (focused) {
        Look::strokeInside(painter, bounds, bounds.height() / 2, 1, ring);
    }

    const auto button = [&](const QRectF &r, const char *symbol, bool enabled) {
        QColor fill = Surface::strong().resolve(scheme);
        // A button that cannot step is drawn at 40% of the fill's alpha.
        fill.setAlphaF(fill.alphaF() * (enabled ? 1.0F : 0.4F));
        painter.fillPath(Look::capsule(r), fill);
        Symbol::paint(painter,
            QRectF(r.center() - QPointF(5, 5), QSizeF(10, 10)),
            symbol,
            (enabled ? Ink::primary() : Ink::tertiary()).resolve(scheme));
    };
    button(minusRect(), "minus", canStepDown());
    button(plusRect(), "plus", canStepUp());

    if (m_typed) {
        QPalette palette = m_entry->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, Ink::primary().resolve(scheme));
        // The palette is set only when it differs, so each paint does not change the entry's
        // palette again.
        if (m_entry->palette() != palette) {
            m_entry->setPalette(palette);
        }
        return;
    }
    const QRectF middle(minusRect().right() + spacing, padding, middleWidth(), buttonSize);
    painter.setFont(Font::rounded12Semibold());
    painter.setPen(Ink::primary().resolve(scheme));
    painter.setClipRect(middle);
    // Clamping keeps the opacities and offsets below within 0..1 even if the animation value
    // leaves that range.
    const double t = std::clamp(m_roll, 0.0, 1.0);
    const QString now = m_valueText(value());
    // Once the roll has settled, or the old value equals the new one, only the current text is
    // drawn.
    if (t >= 1 || m_rolledFrom == value()) {
        EvenDigits::draw(painter, middle, Qt::AlignCenter, now);
        return;
    }
    const QString before = m_valueText(m_rolledFrom);
    if (env.reduceMotion()) {
        // no counter under reduce motion: the old text fades into the new one
        painter.setOpacity(1 - t);
        EvenDigits::draw(painter, middle, Qt::AlignCenter, before);
        painter.setOpacity(t);
        EvenDigits::draw(painter, middle, Qt::AlignCenter, now);
        return;
    }
    // a counter: a larger number comes up from below, a smaller one down from above
    const double direction = value() > m_rolledFrom ? 1 : -1;
    const double travel = middle.height() * direction;
    painter.setOpacity(1 - t);
    EvenDigits::draw(painter, middle.translated(0, -travel * t), Qt::AlignCenter, before);
    painter.setOpacity(t);
    EvenDigits::draw(painter, middle.translated(0, travel * (1 - t)), Qt::AlignCenter, now);
}

} // namespace gantrix
