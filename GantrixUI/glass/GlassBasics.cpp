// PillButton, GlowSwitch and SectionLabel: their drawing, states and accessibility.
#include "GantrixUI/glass/GlassBasics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLocale>
#include <QPainter>
#include <QWindow>

#include "GantrixKit/Copy.h"
#include "GantrixKit/MotionSpec.h"
#include "GantrixUI/foundation/AccessibleText.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/CastShadow.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/MotionState.h"

namespace gantrix
{

namespace
{

constexpr double symbolWidth = 16;
constexpr double symbolGap = 6;
constexpr double chevronWidth = 11;
constexpr double chevronGap = 4;

// how far a focus ring reaches past a switch's track or a pill's capsule
constexpr double ringReach = 2;

/// The part of the focus ring around the capsule `shape` that falls outside its widget: a crisp band as wide as the
/// ring, which past the widget's edges is the ring.
CastShadow::Shape castRing(const QRectF &shape, const ViewEnv &env)
{
    const QRectF ring = shape.adjusted(-ringReach, -ringReach, ringReach, ringReach);
    return {ring, ring.height() / 2, colorShadow(env.accent.top.resolve(env.colorScheme), 1, 0, 0)};
}

/// The accent glow under a switch, as far on as its knob has travelled (`on`, 0 to 1); a disabled switch is drawn
/// at 0.4, so is the part its ancestor draws.
ShadowSpec trackGlow(const ViewEnv &env, bool enabled, double on)
{
    return colorShadow(env.accent.top.resolve(env.colorScheme), (enabled ? 0.4 : 0.4 * 0.4) * on, 6, 2);
}

/// The track's border as far on as the knob has travelled: white at 0.25 on, the raised surface off.
QColor trackBorder(const ViewEnv &env, double on)
{
    const QColor off = Surface::raised().resolve(env.colorScheme);
    const QColor lit(255, 255, 255, 64);
    const auto mix = [on](double a, double b) {
        return a + (b - a) * on;
    };
    QColor border;
    border.setRgbF(static_cast<float>(mix(off.redF(), lit.redF())),
        static_cast<float>(mix(off.greenF(), lit.greenF())),
        static_cast<float>(mix(off.blueF(), lit.blueF())),
        static_cast<float>(mix(off.alphaF(), lit.alphaF())));
    return border;
}

/// Runs `anim` from `from` to `to`, reporting each value; replaces (and stops) the animation held in `slot`.
void animate(QPointer<MotionAnimation> &slot,
    QObject *owner,
    const Anim &anim,
    double from,
    double to,
    std::function<void(double)> apply)
{
    if (slot != nullptr) {
        slot->stop();
        slot->deleteLater();
    }
    auto *running = new MotionAnimation(anim, owner);
    slot = running;
    QObject::connect(running, &QVariantAnimation::valueChanged, owner, [running, from, to, apply] {
        apply(running->at(from, to));
    });
    QObject::connect(running, &QAbstractAnimation::finished, owner, [running, to, apply] {
        apply(to);
        running->deleteLater();
    });
    running->run();
}

/// The focus ring every kit control draws around its shape while it has the keyboard.
void paintFocusRing(QPainter &painter, const QPainterPath &shape, const Accent &accent, ColorScheme scheme)
{
    QPen ring(accent.top.resolve(scheme), 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ring);
    painter.drawPath(shape);
}

class GlowSwitchAccessible final : public QAccessibleWidget, public ValueTextInterface
{
public:
    explicit GlowSwitchAccessible(GlowSwitch *toggle)
        : QAccessibleWidget(toggle, QAccessible::CheckBox)
    {
    }

    // the bus reads "On" or "Off" as the element's text
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface *>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString valueText() const override { return GlowSwitch::valueText(toggle()->isChecked()); }
    using ValueTextInterface::text;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = toggle()->isChecked();
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        // a host names the switch when its drawn title does not tell it from the others
        if (kind == QAccessible::Name) {
            return toggle()->accessibleName().isEmpty() ? toggle()->text() : toggle()->accessibleName();
        }
        if (kind == QAccessible::Value) {
            return GlowSwitch::valueText(toggle()->isChecked());
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return withFocusAction({toggleAction(), pressAction()}, widget()); }

    void doAction(const QString &name) override
    {
        if (runFocusAction(name, widget())) {
            return;
        }
        if (name == toggleAction() || name == pressAction()) {
            toggle()->click();
        }
    }

private:
    GlowSwitch *toggle() const { return static_cast<GlowSwitch *>(widget()); }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("gantrix::GlowSwitch") && object->isWidgetType()) {
        return new GlowSwitchAccessible(static_cast<GlowSwitch *>(object));
    }
    if (className == QLatin1String("gantrix::SectionLabel") && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Heading);
    }
    return nullptr;
}

void installAccessibility()
{
    static const bool installed = (QAccessible::installFactory(accessibleFactory), true);
    (void)installed;
}

} // namespace

PillButton::Style PillButton::look(bool prominent, bool pressed, bool enabled, bool reduceMotion, ColorScheme scheme)
{
    Style look;
    look.accentFill = prominent;
    look.fill = pressed ? Surface::strong() : Surface::subtle();
    look.border = prominent ? QColor(255, 255, 255, 71) : Surface::raised().resolve(scheme);
    look.shadowOpacity = prominent && enabled ? 0.35 : 0;
    look.opacity = !enabled ? 0.4 : (pressed ? 0.85 : 1);
    look.scale = pressed && !reduceMotion ? 0.97 : 1;
    return look;
}

QFont PillButton::labelFont(bool large)
{
    if (large) {
        return Font::system13Semibold();
    }
    QFont font = Font::system12Medium();
    font.setWeight(QFont::DemiBold);
    return font;
}

PillButton::PillButton(const QString &title, bool prominent, bool large, QWidget *parent)
    : QAbstractButton(parent)
    , m_prominent(prominent)
    , m_large(large)
{
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::pressed, this, [this] {
        animatePress(true);
    });
    connect(this, &QAbstractButton::released, this, [this] {
        animatePress(false);
    });
    if (prominent) {
        showGlow(true);
    }
    // the capsule fills the button: a quiet button's focus ring falls outside it, and shrinks with the press
    CastShadow::cast(this, QMarginsF(ringReach, ringReach, ringReach, ringReach), [this] {
        if (!hasFocus() || m_prominent) {
            return std::vector<CastShadow::Shape>();
        }
        const double scale = pressScale();
        const QRectF shape(rect());
        QRectF pressed(QPointF(), shape.size() * scale);
        pressed.moveCenter(shape.center());
        return std::vector<CastShadow::Shape>{castRing(pressed, ViewEnv::of(this))};
    });
}

void PillButton::showGlow(bool now)
{
    // the accent glow reaches past the button's edges, which its own painting cannot pass: the kit's motion drawing
    // draws it under the capsule
    const ViewEnv env = ViewEnv::of(this);
    const Style up = look(m_prominent, false, isEnabled(), env.reduceMotion(), env.colorScheme);
    const ShadowSpec glow{env.accent.top.resolve(env.colorScheme), m_prominent ? up.shadowOpacity : 0, 8, 2};
    MotionState &state = MotionState::of(this);
    if (state.shadow == glow && state.cornerRadius == height() / 2.0) {
        return;
    }
    state.shadow = glow;
    state.cornerRadius = height() / 2.0;
    if (now) {
        state.changed();
    } else {
        // asked while painting: the hook goes on or off once the paint is over
        QMetaObject::invokeMethod(
            this,
            [this] {
                MotionState::of(this).changed();
            },
            Qt::QueuedConnection);
    }
}

void PillButton::setProminent(bool prominent)
{
    if (prominent == m_prominent) {
        return;
    }
    m_prominent = prominent;
    showGlow(true);
    CastShadow::changed(this);
    update();
}

void PillButton::setSymbol(std::string symbol)
{
    m_symbol = std::move(symbol);
    updateGeometry();
    update();
}

void PillButton::setChevron(bool chevron)
{
    m_chevron = chevron;
    updateGeometry();
    update();
}

QSize PillButton::sizeHint() const
{
    const QFontMetricsF metrics(labelFont(m_large));
    const QSizeF pad = padding(m_large);
    double width = std::ceil(metrics.horizontalAdvance(text())) + 2 * pad.width();
    if (!m_symbol.empty()) {
        width += symbolWidth + symbolGap;
    }
    if (m_chevron) {
        width += chevronGap + chevronWidth;
    }
    const double height = std::ceil(metrics.height()) + 2 * pad.height();
    return {static_cast<int>(std::ceil(width)), static_cast<int>(height)};
}

double PillButton::pressScale() const
{
    const ViewEnv env = ViewEnv::of(this);
    const double up = look(m_prominent, false, isEnabled(), env.reduceMotion(), env.colorScheme).scale;
    const double down = look(m_prominent, true, isEnabled(), env.reduceMotion(), env.colorScheme).scale;
    return up + (down - up) * (isEnabled() ? m_press : 0);
}

void PillButton::animatePress(bool down)
{
    // the press animates under reduced motion too
    animate(m_pressAnimation, this, Motion::animation(MotionSpec::press), m_press, down ? 1 : 0, [this](double v) {
        m_press = v;
        // a quiet capsule's fill darkens with the press: its own drawing changes too
        update();
        showPress();
        if (hasFocus() && !m_prominent) {
            CastShadow::changed(this);
        }
    });
}

void PillButton::showPress()
{
    // the kit's motion drawing scales and fades the capsule with its glow, which reaches past the button
    if (m_press == 0 && MotionState::find(this) == nullptr) {
        return;
    }
    const ViewEnv env = ViewEnv::of(this);
    const double up = look(m_prominent, false, isEnabled(), env.reduceMotion(), env.colorScheme).opacity;
    const double down = look(m_prominent, true, isEnabled(), env.reduceMotion(), env.colorScheme).opacity;
    MotionState &state = MotionState::of(this);
    state.pressScale = pressScale();
    state.pressOpacity = isEnabled() ? (up + (down - up) * m_press) / up : 1;
    state.changed();
}

bool PillButton::hitButton(const QPoint &pos) const
{
    return Look::capsule(QRectF(rect())).contains(QPointF(pos));
}

void PillButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        showPress();
        update();
    }
}

void PillButton::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    const bool enabled = isEnabled();
    const Style up = look(m_prominent, false, enabled, env.reduceMotion(), env.colorScheme);
    const Style down = look(m_prominent, true, enabled, env.reduceMotion(), env.colorScheme);
    const double p = enabled ? m_press : 0;
    if (m_prominent || MotionState::find(this) != nullptr) {
        showGlow(false);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // the press's fade and shrink are the motion drawing's (`showPress`)
    painter.setOpacity(up.opacity);

    // the capsule is the button's whole rectangle: the padding around the label is the capsule's
    const QRectF shape(rect());
    const QPainterPath capsule = Look::capsule(shape);
    if (up.accentFill) {
        Look::fillAccent(painter, capsule, env.accent, env.colorScheme);
    } else {
        painter.fillPath(capsule, up.fill.resolve(env.colorScheme));
        if (p > 0) {
            painter.save();
            painter.setOpacity(painter.opacity() * p);
            painter.fillPath(capsule, down.fill.resolve(env.colorScheme));
            painter.restore();
        }
    }
    Look::strokeInside(painter, shape, shape.height() / 2, 1, up.border);

    const QColor ink = (m_prominent ? Ink::onAccent() : Ink::primary()).resolve(env.colorScheme);
    const QFont font = labelFont(m_large);
    const QFontMetricsF metrics(font);
    const double textWidth = std::ceil(metrics.horizontalAdvance(text()));
    const double contentWidth =
        textWidth + (m_symbol.empty() ? 0 : symbolWidth + symbolGap) + (m_chevron ? chevronGap + chevronWidth : 0);
    double x = shape.center().x() - contentWidth / 2;
    if (!m_symbol.empty()) {
        Symbol::paint(painter, QRectF(x, shape.center().y() - 7, symbolWidth, 14), m_symbol, ink);
        x += symbolWidth + symbolGap;
    }
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(x, shape.top(), textWidth + 1, shape.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (m_chevron) {
        const QRectF chevron(x + textWidth + chevronGap,
            shape.center().y() - chevronWidth / 2,
            chevronWidth,
            chevronWidth);
        Symbol::paint(painter, chevron, "chevron.right", ink);
    }
    if (hasFocus()) {
        painter.setOpacity(1);
        if (m_prominent) {
            // an accent ring would vanish on the accent fill: a light ring inside it instead
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Ink::onAccent().resolve(env.colorScheme), 1.5));
            painter.drawPath(Look::capsule(shape.adjusted(2.5, 2.5, -2.5, -2.5)));
        } else {
            // the ring's 2-point pen runs from the capsule's edge out to `ringReach`; the part outside is cast
            const double middle = ringReach / 2;
            paintFocusRing(painter,
                Look::capsule(shape.adjusted(-middle, -middle, middle, middle)),
                env.accent,
                env.colorScheme);
        }
    }
}

GlowSwitch::GlowSwitch(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    installAccessibility();
    setText(label);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    // the button tells its checked state itself, and nothing more: its "On" or "Off" is read with it
    // the switch is as tall as its track: the glow and the focus ring around it fall outside
    CastShadow::cast(this, CastShadow::reach(trackGlow(ViewEnv::of(this), true, 1)), [this] {
        const ViewEnv env = ViewEnv::of(this);
        std::vector<CastShadow::Shape> shapes;
        if (const double on = std::clamp(m_travel, 0.0, 1.0); on > 0) {
            shapes.push_back({trackRect(), trackHeight / 2, trackGlow(env, isEnabled(), on)});
        }
        if (hasFocus()) {
            shapes.push_back(castRing(trackRect(), env));
        }
        return shapes;
    });
}

QString GlowSwitch::valueText(bool on)
{
    return QString::fromStdString(on ? Copy::on() : Copy::off());
}

bool GlowSwitch::showsLabel() const
{
    return !ViewEnv::of(this).labelsHidden && !text().isEmpty();
}

QSize GlowSwitch::sizeHint() const
{
    if (!showsLabel()) {
        return {static_cast<int>(trackWidth), static_cast<int>(trackHeight)};
    }
    const QFontMetricsF metrics(m_labelFont);
    const double width = std::ceil(metrics.horizontalAdvance(text())) + labelGap + trackWidth;
    return {static_cast<int>(width), static_cast<int>(std::max(trackHeight, std::ceil(metrics.height())))};
}

void GlowSwitch::setLabelLook(const QFont &font, const DynamicColor &ink)
{
    m_labelFont = font;
    m_labelInk = ink;
    updateGeometry();
    update();
}

QRectF GlowSwitch::trackRect() const
{
    return {width() - trackWidth, (height() - trackHeight) / 2, trackWidth, trackHeight};
}

void GlowSwitch::checkStateSet()
{
    CastShadow::changed(this);
    moveKnob();
}

void GlowSwitch::nextCheckState()
{
    QAbstractButton::nextCheckState();
    moveKnob();
}

void GlowSwitch::moveKnob()
{
    const double target = isChecked() ? 1 : 0;
    if (m_travel == target && m_knobAnimation == nullptr) {
        return;
    }
    // only a change the user can see travels: a switch built, set or changed before its window is on screen (its
    // value read as the window is being shown included) shows its value in its first frame
    const QWindow *shown = window()->windowHandle();
    if (!isVisible() || shown == nullptr || !shown->isExposed()) {
        settleKnob();
        return;
    }
    // the button tells assistive technology of its checked state itself, once per change
    const double from = m_travel;
    animate(m_knobAnimation, this, Motion::spring(ReduceMotion::of(this)), from, target, [this](double v) {
        m_travel = v;
        update();
        // the glow past the switch's edges travels with the knob too
        CastShadow::changed(this);
    });
}

void GlowSwitch::settleKnob()
{
    if (m_knobAnimation != nullptr) {
        m_knobAnimation->stop();
        m_knobAnimation->deleteLater();
        m_knobAnimation = nullptr;
    }
    m_travel = isChecked() ? 1 : 0;
    update();
    CastShadow::changed(this);
}

bool GlowSwitch::event(QEvent *event)
{
    if (event->type() == ViewEnv::changeType()) {
        updateGeometry();
        update();
    }
    // a travel cut short by hiding ends at once, so the next showing starts from the value
    if (event->type() == QEvent::Hide) {
        settleKnob();
    }
    return QAbstractButton::event(event);
}

void GlowSwitch::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.4);
    }
    if (showsLabel()) {
        const double room = width() - trackWidth - labelGap;
        painter.setFont(m_labelFont);
        painter.setPen(m_labelInk.resolve(env.colorScheme));
        painter.drawText(QRectF(0, 0, room, height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(m_labelFont).elidedText(text(), Qt::ElideRight, room));
    }
    const QRectF track = trackRect();
    const QPainterPath capsule = Look::capsule(track);
    // glow, fill and border follow the knob's travel
    const double t = std::clamp(m_travel, 0.0, 1.0);
    if (t > 0) {
        Look::paintShadow(painter, track, trackHeight / 2, trackGlow(env, true, t));
    }
    // the fill crosses from the quiet track to the accent as the knob travels
    painter.fillPath(capsule, Surface::subtle().resolve(env.colorScheme));
    painter.save();
    painter.setOpacity(painter.opacity() * t);
    Look::fillAccent(painter, capsule, env.accent, env.colorScheme);
    painter.restore();
    Look::strokeInside(painter, track, trackHeight / 2, 1, trackBorder(env, t));
    const double knobSize = trackHeight - 2 * knobInset;
    const QRectF knob(track.left() + knobX(m_travel), track.top() + knobInset, knobSize, knobSize);
    Look::paintShadow(painter, knob, knobSize / 2, colorShadow(QColor(0, 0, 0), 0.25, 2, 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    if (hasFocus()) {
        // the ring's 2-point pen runs from the track's edge out to `ringReach`
        const double middle = ringReach / 2;
        paintFocusRing(painter,
            Look::capsule(track.adjusted(-middle, -middle, middle, middle)),
            env.accent,
            env.colorScheme);
    }
}

SectionLabel::SectionLabel(const QString &text, QWidget *parent)
    : QLabel(shown(text), parent)
{
    installAccessibility();
    QLabel::setFont(font());
    // a screen reader reads the words, not the capitals drawn (it would spell "RULES" out)
    setAccessibleName(text);
    restyle();
}

QString SectionLabel::shown(const QString &text)
{
    return QLocale().toUpper(text);
}

QFont SectionLabel::font()
{
    QFont font = Font::system11Semibold();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

bool SectionLabel::event(QEvent *event)
{
    // the colour follows the scheme of wherever the label sits; a label polished before its tree was put in place
    // learns the scheme when shown
    if (event->type() == ViewEnv::changeType() || event->type() == QEvent::ParentChange
        || event->type() == QEvent::Polish || event->type() == QEvent::Show) {
        restyle();
    }
    return QLabel::event(event);
}

void SectionLabel::restyle()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Ink::tertiary().resolve(ViewEnv::of(this).colorScheme));
    setPalette(palette);
}

} // namespace gantrix
