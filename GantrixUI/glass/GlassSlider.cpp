// GlassSlider: a horizontal stepped slider with drag, arrow keys and value text.
#include "GantrixUI/glass/GlassSlider.h"

#include <cassert>
#include <cmath>
#include <vector>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "GantrixUI/foundation/EvenDigits.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/CastShadow.h"
#include "GantrixUI/glass/ControlPaint.h"

namespace gantrix
{

namespace
{

// The track's thickness, the gap before the value text and the least width kept for that text.
constexpr double trackHeight = 6;
constexpr double valueSpacing = 8;
constexpr double valueMinWidth = 44;

/// The knob's shadows: a dark one beneath it, then the accent glow, stronger and wider while the slider is focused.
std::vector<ShadowSpec> knobShadows(const ViewEnv &env, bool focused)
{
    // The accent glow's opacity and spread grow with focus; the last entry is always the widest
    // one.
    return {colorShadow(Qt::black, 0.25, 2, 1),
        colorShadow(env.accent.top.resolve(env.colorScheme), focused ? 0.7 : 0.3, focused ? 6 : 4, 0)};
}

} // namespace

GlassSlider::GlassSlider(QString title,
    Binding<double> value,
    Range range,
    double step,
    QString valueText,
    bool showsValue,
    QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_value(std::move(value))
    , m_range(range)
    , m_step(step)
    , m_valueText(std::move(valueText))
    , m_showsValue(showsValue)
{
    // Debug builds stop on bad input; release builds repair it below.
    assert(step > 0 && range.upper > range.lower);
    // a host that breaks the preconditions still gets a usable slider
    if (!(m_step > 0)) {
        m_step = 1;
    }
    if (!(m_range.upper > m_range.lower)) {
        // Example: lower 0, upper 0 and step 0.5 become the range 0...0.5.
        m_range.upper = m_range.lower + m_step;
    }
    AccessibleControl::adopt(this);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // the slider is as tall as its knob and a little more: the knob's shadows and glow fall outside it
    CastShadow::cast(this, CastShadow::reach(knobShadows(ViewEnv::of(this), true).back()), [this] {
        std::vector<CastShadow::Shape> shapes;
        const QRectF at = knobRect();
        // Rebuilt on each call, so the cast shadows follow the knob's place and the focus.
        for (const ShadowSpec &shadow : knobShadows(ViewEnv::of(this), hasFocus())) {
            shapes.push_back({at, knob / 2, shadow});
        }
        return shapes;
    });
}

GlassSlider::~GlassSlider() = default;

double GlassSlider::fit(double v, Range range, double step)
{
    // Rounds to a multiple of the step counted from 0, not from the lower bound, then clamps.
    // Example: step 0.25 and 0.6 give 0.5; with a lower bound of 0.1, 0.04 rounds to 0 and is
    // lifted to 0.1.
    v = step * std::round(v / step);
    v = std::max(v, range.lower);
    return std::min(v, range.upper);
}

double GlassSlider::valueAt(double x, double width, Range range)
{
    // a slider no wider than its knob has no travel: everything left of the middle is the lower bound
    const double travel = width - knob;
    if (travel <= 0) {
        return x < width / 2 ? range.lower : range.upper;
    }
    // Maps the knob's centre: x = knob/2 gives the lower bound and x = width - knob/2 the upper;
    // points past either end fall outside the range, which `fit` clamps in `write`.
    return range.lower + (range.upper - range.lower) * (x - knob / 2) / travel;
}

void GlassSlider::setValueText(const QString &text)
{
    if (text == m_valueText) {
        return;
    }
    m_valueText = text;
    updateGeometry();
    update();
    // Text width changes the size hint and the slider's share of the width, hence
    // `updateGeometry`.
    tell();
}

void GlassSlider::refresh()
{
    update();
    CastShadow::changed(this);
    tell();
}

void GlassSlider::tell()
{
    // a step sets the value and the host then sets its text, or the other way round; a step past an end sets nothing
    std::pair<double, QString> now{value(), m_valueText};
    // Skipping an unchanged pair means a step that leaves the value in place, or text set to what
    // was already announced, raises no accessibility event.
    if (m_told == now) {
        return;
    }
    m_told = std::move(now);
    AccessibleControl::changed(this, AccessibleControl::Change::value);
}

double GlassSlider::valueTextWidth() const
{
    if (!m_showsValue) {
        return 0;
    }
    // Shown text keeps at least 44 points so the track does not jump as the text's digits change.
    return std::max(valueMinWidth, EvenDigits::width(Font::rounded12Semibold(), m_valueText));
}

QRectF GlassSlider::sliderRect() const
{
    const double textWidth = valueTextWidth();
    // The track gives up the text's width and its gap; with no value shown it takes the whole
    // width.
    const double width = std::max(0.0, this->width() - (textWidth > 0 ? textWidth + valueSpacing : 0));
    return QRectF(0, (height() - sliderHeight) / 2, width, sliderHeight);
}

QRectF GlassSlider::knobRect() const
{
    const QRectF slider = sliderRect();
    const double travel = std::max(0.0, slider.width() - knob);
    // The knob's left edge moves over the width less one knob, in proportion to the value's place
    // in the range.
    const double x = travel * (value() - m_range.lower) / (m_range.upper - m_range.lower);
    return {slider.left() + x, slider.center().y() - knob / 2, knob, knob};
}

QSize GlassSlider::sizeHint() const
{
    const double textWidth = valueTextWidth();
    return QSize(static_cast<int>(std::ceil(160 + (textWidth > 0 ? textWidth + valueSpacing : 0))),
        static_cast<int>(sliderHeight));
}

void GlassSlider::write(double v)
{
    // Every change from mouse or keys is stepped and clamped before the binding sees it.
    m_value.set(fit(v, m_range, m_step));
    refresh();
}

void GlassSlider::adjust(int direction)
{
    // At either end the fitted value equals the old one, so nothing is announced.
    write(value() + direction * m_step);
}

void GlassSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QRectF slider = sliderRect();
    // A press jumps the value to the pointer rather than grabbing the knob where it stands.
    write(valueAt(event->position().x() - slider.left(), slider.width(), m_range));
}

void GlassSlider::mouseMoveEvent(QMouseEvent *event)
{
    // A move counts as a drag only while the left button is held.
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QRectF slider = sliderRect();
    write(valueAt(event->position().x() - slider.left(), slider.width(), m_range));
}

void GlassSlider::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left) {
        adjust(-1);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Right) {
        adjust(1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool GlassSlider::event(QEvent *event)
{
    // Accepting the override keeps the arrow keys from firing shortcuts, so they reach
    // `keyPressEvent`.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            event->accept();
            return true;
        }
    }
    if (event->type() == ViewEnv::changeType()) {
        update();
    }
    return QWidget::event(event);
}

void GlassSlider::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    const ColorScheme scheme = env.colorScheme;
    QPainter painter(this);
    ControlPaint::prepare(painter, *this);
    const QRectF slider = sliderRect();
    const QRectF knobAt = knobRect();
    const double middle = slider.center().y();

    const QRectF track(slider.left(), middle - trackHeight / 2, slider.width(), trackHeight);
    painter.fillPath(Look::capsule(track), Surface::subtle().resolve(scheme));
    Look::strokeInside(painter, track, trackHeight / 2, 1, Surface::raised().resolve(scheme));
    // The accent fill runs to the knob's centre, kept within the track.
    const QRectF fill(slider.left(),
        track.top(),
        std::clamp(knobAt.left() - slider.left() + knob / 2, 0.0, slider.width()),
        trackHeight);
    Look::fillAccent(painter, Look::capsule(fill), env.accent, scheme);

    // The shadows go down first so the white knob covers their centre; its faint dark edge keeps
    // it visible on a light track.
    for (const ShadowSpec &shadow : knobShadows(env, hasFocus())) {
        Look::paintShadow(painter, knobAt, knob / 2, shadow);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobAt);
    Look::strokeInside(painter, knobAt, knob / 2, 1, QColor::fromRgbF(0, 0, 0, 0.08F));

    if (m_showsValue) {
        painter.setFont(Font::rounded12Semibold());
        painter.setPen(Ink::secondary().resolve(scheme));
        // The text fills the room right of the track and is aligned to the right edge.
        const QRectF text(slider.right() + valueSpacing, 0, width() - slider.right() - valueSpacing, height());
        EvenDigits::draw(painter, text, Qt::AlignRight | Qt::AlignVCenter, m_valueText);
    }
}

} // namespace gantrix
