// GlassField: a single-line glass text entry with a leading symbol and a clear button.
#include "GantrixUI/glass/GlassField.h"

#include <cmath>

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/ControlPaint.h"

namespace gantrix
{

namespace
{

// Layout sizes in points: the room at each end, the gap beside the symbol or the clear button, the
// least field height and the corner radius.
constexpr double padding = 10;
constexpr double spacing = 8;
constexpr double minHeight = 28;
constexpr double radius = 8;
constexpr double symbolSize = 14;
// An int because it feeds `setFixedSize` and widget positions.
constexpr int clearSize = 14;

/// The clear button: "xmark.circle.fill" at 12 points in the tertiary ink, named after the field it empties.
class FieldClear final : public QAbstractButton
{
public:
    // `field` is the entry's accessible name (the label, else the prompt), so the button's name
    // tells which field it empties.
    FieldClear(const QString &field, QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(clearSize, clearSize);
        setCursor(Qt::ArrowCursor);
        // With no focus policy a click on the button leaves keyboard focus, and so the accent
        // ring, on the entry.
        setFocusPolicy(Qt::NoFocus);
        const QString name = QString::fromStdString(Copy::Fields::clear(field.toStdString()));
        // named for assistive technology only: the button carries no tooltip
        setAccessibleName(name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ViewEnv env = ViewEnv::of(this);
        // The 12-point symbol sits inset by 1 in the 14 x 14 button, which centres it.
        Symbol::paint(painter, QRectF(1, 1, 12, 12), "xmark.circle.fill", Ink::tertiary().resolve(env.colorScheme));
    }
};

// Plain and secure fields use the plain 13 font; only monospaced fields get the system fixed-pitch
// font, sized 13 in pixels.
QFont fieldFont(GlassField::Kind kind)
{
    if (kind != GlassField::Kind::monospaced) {
        return Font::plain13();
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    return font;
}

} // namespace

// No focus binding and no accessible label: the ring follows the entry's own focus and the prompt
// names the field.
GlassField::GlassField(QString prompt,
    Binding<QString> text,
    std::optional<std::string> symbol,
    Kind kind,
    std::function<void()> onSubmit,
    QWidget *parent)
    : GlassField(std::move(prompt),
        std::move(text),
        std::move(symbol),
        kind,
        std::nullopt,
        std::nullopt,
        std::move(onSubmit),
        parent)
{
}

// Wraps the focus binding in an optional so the private constructor can tell a host-driven focus
// from none.
GlassField::GlassField(QString prompt,
    Binding<QString> text,
    std::optional<std::string> symbol,
    Kind kind,
    Binding<bool> focus,
    std::function<void()> onSubmit,
    QWidget *parent)
    : GlassField(std::move(prompt),
        std::move(text),
        std::move(symbol),
        kind,
        std::optional<Binding<bool>>(std::move(focus)),
        std::nullopt,
        std::move(onSubmit),
        parent)
{
}

// The only public constructor that passes a label; it always builds a plain field without a
// symbol.
GlassField::GlassField(QString prompt,
    Binding<QString> text,
    QString label,
    std::function<void()> onSubmit,
    QWidget *parent)
    : GlassField(std::move(prompt),
        std::move(text),
        std::nullopt,
        Kind::plain,
        std::nullopt,
        std::optional<QString>(std::move(label)),
        std::move(onSubmit),
        parent)
{
}

// Every public constructor ends here; the optionals decide whether focus follows a host flag and
// what assistive technology hears.
GlassField::GlassField(QString prompt,
    Binding<QString> text,
    std::optional<std::string> symbol,
    Kind kind,
    std::optional<Binding<bool>> focus,
    std::optional<QString> label,
    std::function<void()> onSubmit,
    QWidget *parent)
    : QWidget(parent)
    , m_prompt(std::move(prompt))
    , m_text(std::move(text))
    , m_symbol(std::move(symbol))
    , m_kind(kind)
    , m_focus(std::move(focus))
    , m_label(std::move(label))
    , m_onSubmit(std::move(onSubmit))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_entry = new QLineEdit(this);
    // The entry draws no frame or fill of its own (its base is made transparent in `applyLook`),
    // so the field's painted background and ring show through.
    m_entry->setFrame(false);
    m_entry->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_entry->setEchoMode(kind == Kind::secure ? QLineEdit::Password : QLineEdit::Normal);
    m_entry->setFont(fieldFont(kind));
    m_entry->setPlaceholderText(m_prompt);
    m_entry->setAccessibleName(m_label.value_or(m_prompt));
    m_entry->setText(m_text.get());
    // The filter sees the entry's focus in and out, keeping the host's focus flag and the ring in
    // step.
    m_entry->installEventFilter(this);
    // Focusing the field, by tab or by call, hands focus on to the entry.
    setFocusProxy(m_entry);
    m_clear = new FieldClear(m_entry->accessibleName(), this);
    // `textEdited` fires only for the user's typing, not for `setText`, so `refresh` writing the
    // binding's text into the entry never writes it back; the relayout shows or hides the clear
    // button.
    connect(m_entry, &QLineEdit::textEdited, this, [this](const QString &typed) {
        m_text.set(typed);
        layoutParts();
    });
    connect(m_entry, &QLineEdit::returnPressed, this, [this] {
        if (m_onSubmit) {
            m_onSubmit();
        }
    });
    // Writes an empty string to the binding, then `refresh` empties the entry and hides the
    // button; `onSubmit` is not run.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // clearing is not submitting
        m_text.set(QString());
        refresh();
    });
    // The palette comes before sizing, and `refresh` runs last so a host focus flag already set
    // takes focus at once.
    applyLook();
    resize(sizeHint());
    layoutParts();
    refresh();
}

GlassField::~GlassField() = default;

bool GlassField::isFocused() const
{
    return m_focus ? m_focus->get() : m_entry->hasFocus();
}

void GlassField::refresh()
{
    const QString text = m_text.get();
    // Only differing text is written, because `setText` moves the cursor to the end and clears the
    // undo history.
    if (m_entry->text() != text) {
        m_entry->setText(text);
    }
    // Acts only where the host's flag and the entry's focus disagree; the focus event that follows
    // reaches `eventFilter`, which finds the flag already matching and leaves it.
    if (m_focus && m_focus->get() && !m_entry->hasFocus()) {
        m_entry->setFocus(Qt::OtherFocusReason);
    } else if (m_focus && !m_focus->get() && m_entry->hasFocus()) {
        m_entry->clearFocus();
    }
    layoutParts();
    update();
}

QSize GlassField::sizeHint() const
{
    // Example: a font 16 high gives 20, lifted to the 28 minimum; the width 220 is only a hint, as
    // the field expands.
    const double entryHeight = QFontMetricsF(m_entry->font()).height() + 4;
    return QSize(220, static_cast<int>(std::ceil(std::max(minHeight, entryHeight))));
}

void GlassField::applyLook()
{
    const ColorScheme scheme = ViewEnv::of(this).colorScheme;
    QPalette palette = m_entry->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Ink::primary().resolve(scheme));
    palette.setColor(QPalette::PlaceholderText, Ink::tertiary().resolve(scheme));
    palette.setColor(QPalette::Disabled, QPalette::Text, Ink::tertiary().resolve(scheme));
    m_entry->setPalette(palette);
}

void GlassField::layoutParts()
{
    // Reads the entry's text rather than the binding, so the button follows what is on screen.
    const bool clearShown = !m_entry->text().isEmpty();
    // Example: with a symbol and text both insets are 10 + 14 + 8 = 32, so a 220-wide field leaves
    // the entry 156 wide.
    double left = padding;
    if (m_symbol) {
        left += symbolSize + spacing;
    }
    double right = padding;
    if (clearShown) {
        right += clearSize + spacing;
    }
    m_clear->setVisible(clearShown);
    // Moved even while hidden, so it is already in place when text appears.
    m_clear->move(static_cast<int>(width() - padding - clearSize), (height() - clearSize) / 2);
    // The entry is one font line plus 4 high, never taller than the field, centred vertically.
    const int entryHeight =
        std::min(height(), static_cast<int>(std::ceil(QFontMetricsF(m_entry->font()).height() + 4)));
    m_entry->setGeometry(static_cast<int>(left),
        (height() - entryHeight) / 2,
        std::max(0, static_cast<int>(width() - left - right)),
        entryHeight);
}

bool GlassField::event(QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        layoutParts();
    } else if (event->type() == ViewEnv::changeType()) {
        // Colours are resolved for one scheme, so a change of the environment must rebuild the
        // palette.
        applyLook();
        update();
    }
    return QWidget::event(event);
}

bool GlassField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_entry && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool in = event->type() == QEvent::FocusIn;
        // The host flag is written only when it differs, so a host that set it first sees no
        // second write.
        if (m_focus && m_focus->get() != in) {
            m_focus->set(in);
        }
        update();
    }
    // The event is not consumed: the entry still handles its own focus change.
    return QWidget::eventFilter(watched, event);
}

void GlassField::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    const ColorScheme scheme = env.colorScheme;
    QPainter painter(this);
    ControlPaint::prepare(painter, *this);
    const QRectF bounds = rect();
    painter.fillPath(Look::continuousRoundedRect(bounds, radius), Surface::subtle().resolve(scheme));
    // Focused, a 1.5-wide accent ring at 80% opacity replaces the 1-wide raised border.
    if (isFocused()) {
        QColor ring = env.accent.top.resolve(scheme);
        ring.setAlphaF(0.8F);
        Look::strokeInside(painter, bounds, radius, 1.5, ring);
    } else {
        Look::strokeInside(painter, bounds, radius, 1, Surface::raised().resolve(scheme));
    }
    if (m_symbol) {
        // Drawn in the room `layoutParts` keeps left of the entry, centred vertically.
        Symbol::paint(painter,
            QRectF(padding, (height() - symbolSize) / 2, symbolSize, symbolSize),
            *m_symbol,
            Ink::tertiary().resolve(scheme));
    }
}

} // namespace gantrix
