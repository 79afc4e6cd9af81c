// ShortcutField: the capsule that records a keyboard shortcut on click and reports it.
#include "GantrixUI/controls/ShortcutField.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "GantrixKit/Copy.h"
#include "GantrixKit/KeyNames.h"
#include "GantrixUI/foundation/AccessibleText.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/HotKeys.h"
#include "GantrixUI/foundation/KeyPolicy.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/ControlPaint.h"
#include "GantrixUI/motion/Motion.h"
#include "Platform/KeyPresses.h"
#include "Platform/QtText.h"

namespace gantrix
{

namespace
{

constexpr int fieldWidth = 128;
constexpr int fieldHeight = 26;
constexpr double padding = 10;
constexpr double spacing = 4;
// One size serves for both sides of the clear button and for the room it reserves at the field's
// trailing edge, together with spacing.
constexpr int clearSize = 12;
// Absolute letter spacing, in pixels, used only for the recorded shortcut's label; when the label
// shrinks it is scaled by the same factor as the font.
constexpr double tracking = 1.2;
// A label too wide for its area shrinks to no less than this fraction of its size, and whatever
// still does not fit is cut at the end with an ellipsis.
constexpr double smallestScale = 0.8;
// The same name goes to holdHotKeys on record and on stop, so each hold is paired with its
// release.
const std::string holdName = "recording";

// The field now recording, or null. It nulls itself if that field is destroyed. Because record
// stops any other field first, at most one field records at a time.
QPointer<ShortcutField> recordingField;

using platform::qs;

/// The small round button that clears the shortcut.
class ClearButton final : public QAbstractButton
{
public:
    // Takes no focus, so Tab moves past it to the next control. Its click is connected to
    // ShortcutField::clear in the field's constructor.
    explicit ClearButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(clearSize, clearSize);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ViewEnv env = ViewEnv::of(this);
        Symbol::paint(painter, QRectF(rect()), "xmark.circle.fill", Ink::tertiary().resolve(env.colorScheme));
    }
};

/// What assistive technology sees of the field: one button named by its title, whose value is the shortcut (or the
/// recording text), with the press action (record or stop) and, with a shortcut while idle, "Clear shortcut".
class FieldAccessible final : public QAccessibleWidget, public ValueTextInterface
{
public:
    explicit FieldAccessible(ShortcutField *field)
        : QAccessibleWidget(field, QAccessible::Button)
    {
    }

    // the bus reads the shortcut ("Not set", "Ctrl+Alt+K") as the element's text
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Hands out the text interface as well, so a reader that asks for the element's text gets
        // the value text.
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface *>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString valueText() const override { return qs(field()->accessibleValue()); }
    using ValueTextInterface::text;

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return qs(field()->title());
        case QAccessible::Value:
            return qs(field()->accessibleValue());
        case QAccessible::Description:
        case QAccessible::Help:
            return qs(Copy::Shortcuts::help());
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    // Reporting no children keeps the clear button out of the tree; clearing is offered as a named
    // action on the field instead.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }

    // Lists the press action first, then "Clear shortcut" only while offersClear holds, then
    // whatever withFocusAction adds for focusing the widget.
    QStringList actionNames() const override
    {
        QStringList names{pressAction()};
        if (offersClear()) {
            names << qs(Copy::Shortcuts::clear());
        }
        return withFocusAction(names, widget());
    }

    void doAction(const QString &name) override
    {
        // The focus action is tried before the field's own actions.
        if (runFocusAction(name, widget())) {
            return;
        }
        if (name == pressAction()) {
            field()->toggle();
        } else if (offersClear() && name == qs(Copy::Shortcuts::clear())) {
            field()->clear();
        }
    }

private:
    ShortcutField *field() const { return static_cast<ShortcutField *>(widget()); }
    bool offersClear() const { return field()->shortcut() && !field()->isRecording(); }
};

QAccessibleInterface *fieldAccessible(const QString &className, QObject *object)
{
    // The class is matched by its qualified name. Any other object gets null, which leaves it to
    // Qt's other factories.
    if (className == QLatin1String("gantrix::ShortcutField") && object && object->isWidgetType()) {
        return new FieldAccessible(static_cast<ShortcutField *>(object));
    }
    return nullptr;
}

// Scales the colour's existing alpha rather than replacing it. For example, an alpha of 0.5 with
// an opacity of 0.16 gives 0.08.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor mix(const QColor &a, const QColor &b, double t)
{
    const auto lerp = [t](float x, float y) {
        return static_cast<float>(x + (y - x) * t);
    };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()),
        lerp(a.greenF(), b.greenF()),
        lerp(a.blueF(), b.blueF()),
        lerp(a.alphaF(), b.alphaF()));
}

} // namespace

ShortcutField::ShortcutField(std::string title,
    std::optional<Shortcut> shortcut,
    bool clashes,
    OnChange onChange,
    bool allowAny,
    QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_shortcut(shortcut)
    , m_clashes(clashes)
    , m_onChange(std::move(onChange))
    , m_allowAny(allowAny)
{
    // The local static's initializer runs only once, so the first field constructed installs the
    // accessibility factory for the whole process.
    static const bool accessible = (QAccessible::installFactory(&fieldAccessible), true);
    (void)accessible;
    setFixedSize(fieldWidth, fieldHeight);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    // The ring follows the capsule: its corner radius is half the height, which is 13 at the
    // default height of 26.
    ControlPaint::castFocusRing(this, [this] {
        return std::pair(QRectF(rect()), height() / 2.0);
    });
    setToolTip(qs(Copy::Shortcuts::help()));
    m_clear = new ClearButton(this);
    m_clear->setToolTip(qs(Copy::Shortcuts::clear()));
    m_clear->setAccessibleName(qs(Copy::Shortcuts::clear()));
    connect(m_clear, &QAbstractButton::clicked, this, &ShortcutField::clear);
    // Sizes the field to its first label and sets its accessible name and description before it is
    // shown.
    labelChanged();
}

ShortcutField::~ShortcutField()
{
    stop();
}

ShortcutField::Services &ShortcutField::services()
{
    // One table shared by every field: handle reads keys and beeps through it, and record and stop
    // hold and release hot keys through it. Since readKey may be empty, handle checks it before
    // calling.
    static Services services{
        &ShortcutField::keyPressOf,
        [](const std::string &name, bool on) {
            // while a shortcut is recorded, pressing the current hot key must reach the field, not the handler
            HotKeys::shared().hold(name, on);
        },
        &KeyboardLayout::keyName,
        [] {
            QApplication::beep();
        },
    };
    return services;
}

ShortcutField *ShortcutField::active()
{
    return recordingField.data();
}

bool ShortcutField::showsClear() const
{
    // The clear button shows only when there is a shortcut, the field is idle and the pointer is
    // over it.
    return m_shortcut && !m_recording && m_hover;
}

std::string ShortcutField::labelText() const
{
    // The environment's showsShortcutRecording flag makes the field look as if it were recording
    // even when it is not. m_refused switches the text to the modifier hint until the next record
    // resets it.
    if (m_recording || ViewEnv::of(this).showsShortcutRecording) {
        return m_refused ? Copy::Shortcuts::needsModifier() : Copy::Shortcuts::recording();
    }
    if (!m_shortcut) {
        return Copy::Shortcuts::notSet();
    }
    return displayText(*m_shortcut);
}

std::string ShortcutField::accessibleValue() const
{
    // Unlike the visible label, this never reports the modifier hint: assistive technology hears
    // only "recording", the shortcut, or "Not set".
    if (m_recording || ViewEnv::of(this).showsShortcutRecording) {
        return Copy::Shortcuts::recording();
    }
    return m_shortcut ? displayText(*m_shortcut) : Copy::Shortcuts::notSet();
}

void ShortcutField::setShortcut(std::optional<Shortcut> shortcut)
{
    // An equal value causes no relayout and no repaint. This is the only place the shown shortcut
    // changes after construction, so clear and a recorded key take effect on screen only once the
    // owner passes the new value back here.
    if (shortcut == m_shortcut) {
        return;
    }
    m_shortcut = shortcut;
    labelChanged();
    update();
}

void ShortcutField::clear()
{
    // Only reports the request through onChange; the field's own shortcut stays as it was until
    // setShortcut is called.
    if (m_onChange) {
        m_onChange(std::nullopt);
    }
}

void ShortcutField::toggle()
{
    if (m_recording) {
        stop();
    } else {
        record();
    }
}

void ShortcutField::record()
{
    // Stopping the other field first releases its hot-key hold and its event filter, so two holds
    // never overlap.
    if (recordingField && recordingField != this) {
        recordingField->stop();
    }
    recordingField = this;
    // the keys typed come here, however recording began (a click gives no focus): here they stay afterwards
    if (focusPolicy() != Qt::NoFocus && !hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
    m_recording = true;
    m_refused = false;
    services().holdHotKeys(holdName, true);
    // Remembered so that handle can stop recording when a click lands in some other window.
    m_keyWindow = QApplication::activeWindow();

    m_observers.push_back(
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) {
                stop();
            }
        }));
    // Recording also ends when the window it began in loses activation. The handle is captured so
    // the lambda checks that same window.
    if (m_keyWindow && m_keyWindow->windowHandle()) {
        QWindow *handle = m_keyWindow->windowHandle();
        m_observers.push_back(connect(handle, &QWindow::activeChanged, this, [this, handle] {
            if (!handle->isActive()) {
                stop();
            }
        }));
    }
    // An application-wide filter sees every key before the focused widget does, which is how keys
    // are caught no matter where they are aimed.
    qApp->installEventFilter(this);
    m_monitoring = true;
    animateRecording();
}

void ShortcutField::stop()
{
    // A field that is not recording returns at once, so the destructor, hideEvent and repeated
    // calls can all invoke this freely.
    if (!m_recording && !m_monitoring) {
        return;
    }
    m_recording = false;
    if (m_monitoring) {
        qApp->removeEventFilter(this);
        m_monitoring = false;
    }
    for (const auto &observer : m_observers) {
        disconnect(observer);
    }
    m_observers.clear();
    services().holdHotKeys(holdName, false);
    if (recordingField == this) {
        recordingField = nullptr;
    }
    animateRecording();
}

// Returning true swallows the event. Only ShortcutOverride and KeyPress are swallowed; mouse
// presses are watched but still delivered.
bool ShortcutField::handle(QObject *receiver, QEvent *event)
{
    // events reach the application filter once for the window and once per widget on their way; act on widgets
    auto *widget = qobject_cast<QWidget *>(receiver);
    if (!widget) {
        return false;
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // claim every key, so that no shortcut of the application fires while recording
        event->accept();
        return true;
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only the left button is watched, and the press still reaches its target. A press inside
        // this field is left alone, so its release reaches mouseReleaseEvent, which toggles
        // recording off.
        if (mouse->button() != Qt::LeftButton) {
            return false;
        }
        if (widget->window() != m_keyWindow.data()) {
            stop();
        } else if (!QRect(mapToGlobal(QPoint(0, 0)), size()).contains(mouse->globalPosition().toPoint())) {
            stop();
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // a held key is one press: its repeats, and a key held since before recording began, record nothing. This
        // filter comes before the kit's, so the press is judged here first.
        platform::KeyPresses::see(widget, *key);
        // Repeats, and any other event that KeyPolicy::isPress does not count as a fresh press,
        // are swallowed without recording anything.
        if (!KeyPolicy::isPress(*key)) {
            return true;
        }
        const std::optional<KeyPress> press = services().readKey ? services().readKey(*key) : std::nullopt;
        if (!press) {
            return true;
        }
        const Shortcut::Recording verdict = Shortcut::record(press->keyCode, press->modifiers, m_allowAny);
        // The field keeps recording; the beep, together with the label switching to the modifier
        // hint, tells the user why.
        if (std::holds_alternative<Shortcut::Recording::NeedsModifier>(verdict.value)) {
            m_refused = true;
            services().beep();
            update();
            labelChanged();
        } else if (std::holds_alternative<Shortcut::Recording::Cancel>(verdict.value)) {
            stop();
        } else if (std::holds_alternative<Shortcut::Recording::Clear>(verdict.value)) {
            if (m_onChange) {
                m_onChange(std::nullopt);
            }
            stop();
        } else if (const auto *set = std::get_if<Shortcut::Recording::Set>(&verdict.value)) {
            if (m_onChange) {
                m_onChange(set->shortcut);
            }
            stop();
        }
        // Every key press is swallowed while recording, whatever the verdict, so none reaches the
        // application.
        return true;
    }
    default:
        return false;
    }
}

void ShortcutField::setHovered(bool hover)
{
    if (hover == m_hover) {
        return;
    }
    m_hover = hover;
    layoutClear();
    update();
}

bool ShortcutField::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only acts while recording. Otherwise it defers to QWidget, which never swallows
    // here.
    if (m_recording && handle(watched, event)) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool ShortcutField::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
        setHovered(true);
        break;
    case QEvent::HoverLeave:
        setHovered(false);
        break;
    default:
        // A change of environment (colour scheme, recording preview and so on) can change the
        // label's text and font, so the width is worked out again.
        if (event->type() == ViewEnv::changeType()) {
            labelChanged();
            update();
        }
        break;
    }
    return QWidget::event(event);
}

void ShortcutField::layoutClear()
{
    // wide enough for the whole label ("Add Ctrl, Alt or Super" among them); the clear button that shows on hover
    // takes its room from the label, which shrinks, so the field never moves under the pointer
    const bool shown = showsClear();
    const double natural = QFontMetricsF(labelFont()).horizontalAdvance(qs(labelText()));
    const double needed = natural + 2 * padding + 1;
    // Width is the label's advance plus 10 of padding on each side plus 1, rounded up, and never
    // less than 128. For example, an advance of 100 gives 121, so the field stays at 128; an
    // advance of 140 gives 161.
    setFixedWidth(std::max(fieldWidth, static_cast<int>(std::ceil(needed))));
    m_clear->setVisible(shown);
    // The button sits 10 in from the right edge and is centred vertically: at width 128 it lands
    // at x 106 and y 7.
    m_clear->move(static_cast<int>(width() - padding - clearSize), (height() - clearSize) / 2);
}

void ShortcutField::animateRecording()
{
    const double target = m_recording ? 1.0 : 0.0;
    layoutClear();
    labelChanged();
    if (m_mixAnimation) {
        m_mixAnimation->stop();
        m_mixAnimation->deleteLater();
    }
    // The new animation starts from the current mix, so a recording that stops mid-way springs
    // back from where it was rather than jumping.
    const double from = m_mix;
    auto *animation = new MotionAnimation(Motion::spring(ReduceMotion::of(this)), this);
    m_mixAnimation = animation;
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation, from, target] {
        m_mix = animation->at(from, target);
        update();
    });
    connect(animation, &QAbstractAnimation::finished, animation, &QObject::deleteLater);
    animation->run();
    // Offscreen, the animation is jumped straight to its end, so a drawing made at once shows the
    // final state.
    if (ViewEnv::of(this).offscreen) {
        animation->setCurrentTime(animation->duration());
    }
    update();
}

QFont ShortcutField::labelFont() const
{
    // Three faces: medium 12 made demibold while recording, medium 12 for "Not set", and a tracked
    // demibold 13 for a shortcut.
    if (m_recording || ViewEnv::of(this).showsShortcutRecording) {
        QFont font = Font::system12Medium();
        font.setWeight(QFont::DemiBold);
        return font;
    }
    if (!m_shortcut) {
        return Font::system12Medium();
    }
    QFont font = FontSpec{13, QFont::DemiBold, true}.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

void ShortcutField::labelChanged()
{
    layoutClear();
    refreshAccessibility();
}

void ShortcutField::refreshAccessibility()
{
    // each setting tells assistive technology again, so only changes are set
    if (accessibleName() != qs(m_title)) {
        setAccessibleName(qs(m_title));
    }
    if (accessibleDescription() != qs(Copy::Shortcuts::help())) {
        setAccessibleDescription(qs(Copy::Shortcuts::help()));
    }
    AccessibleControl::changed(this, AccessibleControl::Change::value);
}

void ShortcutField::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    const ColorScheme scheme = env.colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();

    const QColor idleFill = Surface::subtle().resolve(scheme);
    // The recording fill is the accent at 16% opacity, blended in by m_mix, which the spring may
    // carry beyond 0–1, hence the clamp.
    const QColor recordingFill = withOpacity(env.accent.top.resolve(scheme), 0.16);
    painter.fillPath(Look::capsule(bounds), mix(idleFill, recordingFill, std::clamp(m_mix, 0.0, 1.0)));

    QColor idleBorder = Surface::raised().resolve(scheme);
    double idleWidth = 1.0;
    // A clashing shortcut gets a danger-coloured border at 70% opacity that is 1.5 wide, while
    // idle.
    if (m_clashes) {
        idleBorder = withOpacity(Ink::danger().resolve(scheme), 0.7);
        idleWidth = 1.5;
    }
    const double t = std::clamp(m_mix, 0.0, 1.0);
    const QColor border = mix(idleBorder, withOpacity(env.accent.top.resolve(scheme), 0.9), t);
    // The width moves toward 1.5 as recording blends in: from an idle width of 1.0, it is 1.25 at
    // t = 0.5.
    const double borderWidth = idleWidth + (1.5 - idleWidth) * t;
    Look::strokeInside(painter, bounds, bounds.height() / 2, borderWidth, border);
    if (hasFocus()) {
        // its capsule fills the field: the ring's part past the field's edges is cast
        ControlPaint::focusRing(painter, bounds, bounds.height() / 2, env.accent.top.resolve(scheme));
    }

    // the label: recording texts, "Not set", or the shortcut
    QFont font = labelFont();
    QColor color;
    if (m_recording || env.showsShortcutRecording) {
        color = env.accent.ink.resolve(scheme);
    } else if (!m_shortcut) {
        color = Ink::tertiary().resolve(scheme);
    } else {
        color = (m_clashes ? Ink::danger() : Ink::primary()).resolve(scheme);
    }
    // When the clear button shows, 16 is taken from the label's area. At width 128 this leaves 128
    // - 20 - 16 = 92.
    const double right = showsClear() ? clearSize + spacing : 0;
    const QRectF area(padding, 0, width() - 2 * padding - right, height());
    const QString text = qs(labelText());
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > area.width()) {
        // shrink down to 0.8 of the size, then cut the end
        // a pixel to spare: hinting may round the smaller face up
        const double scale = std::max(smallestScale, (area.width() - 1) / natural);
        font = FontSpec{Font::pixelSize(font) * scale, static_cast<QFont::Weight>(font.weight()), false}.font();
        // Tracking is only restored for the shortcut's face; the recording and "Not set" labels
        // never carry it.
        if (!m_recording && m_shortcut && !env.showsShortcutRecording) {
            font.setLetterSpacing(QFont::AbsoluteSpacing, tracking * scale);
        }
    }
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(area, Qt::AlignCenter, QFontMetricsF(font).elidedText(text, Qt::ElideRight, area.width()));
}

void ShortcutField::mousePressEvent(QMouseEvent *event)
{
    // taking the press makes the release (the tap) come here
    event->setAccepted(event->button() == Qt::LeftButton);
}

void ShortcutField::mouseReleaseEvent(QMouseEvent *event)
{
    // The release counts only inside the capsule shape, not the rectangle's corners. Elsewhere it
    // goes to QWidget.
    if (event->button() == Qt::LeftButton && Look::capsule(rect()).contains(event->position())) {
        toggle();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ShortcutField::keyPressEvent(QKeyEvent *event)
{
    // the default action from the keyboard: Space or Return on the focused field, once for a held key
    if (!m_recording && (event->key() == Qt::Key_Space || KeyPolicy::isPlainReturn(*event))) {
        // KeyPolicy::activates lets a held Space or Return toggle just once. The key is taken
        // either way, so it does not go on to QWidget.
        if (KeyPolicy::activates(*event)) {
            toggle();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShortcutField::hideEvent(QHideEvent *event)
{
    // a field that leaves the screen must give the hot keys back
    stop();
    QWidget::hideEvent(event);
}

} // namespace gantrix
