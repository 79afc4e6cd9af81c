// The small animated pieces: pulse dot and glyph, marching dashes, drawn check, rolling number.
#include "GantrixUI/motion/MotionPieces.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/EvenDigits.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/motion/Motion.h"

namespace gantrix
{

namespace
{

// A Bézier along the diagonal is a constant pace, used for the dash march so the dashes travel
// evenly.
const MotionSpec::Curve linear = MotionSpec::Curve::bezier(0, 0, 1, 1);

double lerp(double from, double to, double t)
{
    return from + (to - from) * t;
}

QRectF centredSquare(const QRectF &area)
{
    // The largest square centred in `area`: a 30 by 20 area at the origin gives (5, 0, 20, 20).
    const double side = std::min(area.width(), area.height());
    return QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
}

// The first `fraction` of a polyline, by length.
QPainterPath partialPolyline(const std::array<QPointF, 3> &points, double fraction)
{
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        total += QLineF(points[i - 1], points[i]).length();
    }
    // The fraction is clamped, so 0 yields a path with only its starting point and values past 1
    // the whole polyline.
    double left = std::clamp(fraction, 0.0, 1.0) * total;
    QPainterPath path(points[0]);
    for (std::size_t i = 1; i < points.size() && left > 0; ++i) {
        const QLineF segment(points[i - 1], points[i]);
        // Whole segments are taken while length is left; the remainder ends inside the next one,
        // so with segments of 3 and 5 and fraction 0.5 the path covers the first and a fifth of
        // the second.
        if (segment.length() <= left) {
            path.lineTo(points[i]);
            left -= segment.length();
        } else {
            path.lineTo(segment.pointAt(left / segment.length()));
            left = 0;
        }
    }
    return path;
}

} // namespace

Loop PieceLoops::dotPulse()
{
    // The first field is a period in seconds, as `dashMarch`'s reciprocal of the speed shows.
    return Loop{0.9, MotionSpec::Curve::easeInOut(), true};
}

Loop PieceLoops::glyphPulse()
{
    return Loop{1.1, MotionSpec::Curve::easeInOut(), true};
}

std::optional<Loop> PieceLoops::dashMarch(double cyclesPerSecond)
{
    // The negated test also rejects NaN; a speed of zero, below zero or NaN yields no loop, and
    // the dashes stand still.
    if (!(cyclesPerSecond > 0)) {
        return std::nullopt;
    }
    // Two cycles a second give a period of 0.5 s.
    return Loop{1.0 / cyclesPerSecond, linear, false};
}

double PieceLoops::dotOpacity(std::optional<double> value)
{
    // Without a loop value the dot is fully opaque; a value of 0.5 gives 0.675.
    return value ? lerp(1, 0.35, *value) : 1;
}

PieceLoops::GlyphPose PieceLoops::glyphPose(std::optional<double> value)
{
    // A value of 0 gives a scale of 0.94 at opacity 0.75, a value of 1 a scale of 1.08 at full
    // opacity.
    return value ? GlyphPose{lerp(0.94, 1.08, *value), lerp(0.75, 1, *value)} : GlyphPose{};
}

double PieceLoops::dashPhase(std::optional<double> value)
{
    // Each cycle moves the dashes back by one period, so the pattern lines up again at the cycle's
    // end and the loop has no visible seam.
    return value ? lerp(0, -dashPeriod, *value) : 0;
}

double PieceLoops::checkLineWidth(double d)
{
    // A tenth of the disc's width, never thinner than 1.5: a disc of 20 gives 2, one of 10 gives
    // 1.5.
    return std::max(0.1 * d, 1.5);
}

std::array<QPointF, 3> PieceLoops::checkPoints(double d)
{
    // the mark is drawn from the bottom-left corner upwards: (0.29, 0.52), (0.44, 0.37), (0.72, 0.65)
    return {QPointF(0.29 * d, d - 0.52 * d), QPointF(0.44 * d, d - 0.37 * d), QPointF(0.72 * d, d - 0.65 * d)};
}

MotionPiece::MotionPiece(QWidget *parent)
    : QWidget(parent)
{
    // Pieces are decoration: clicks go through to what lies below, and accessibility does not list
    // them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleMark::hide(this);
}

MotionPiece::~MotionPiece() = default;

LoopLayerView *MotionPiece::liveView(bool live, std::optional<Loop> loop, bool reduceMotion)
{
    // A piece that is not live drops its loop view and paints the still picture from its own
    // `paintEvent`.
    if (!live) {
        dropPart(m_loopView);
        return nullptr;
    }
    if (!m_loopView) {
        m_loopView = new LoopLayerView(std::move(loop), reduceMotion, this);
        m_loopView->setGeometry(rect());
        m_loopView->show();
    } else {
        // An existing view keeps its loop; the `loop` argument only counts when the view is
        // created, and a caller that must change the loop does so itself.
        m_loopView->setReduceMotion(reduceMotion);
    }
    return m_loopView;
}

bool MotionPiece::event(QEvent *event)
{
    // a piece built before it sits in its window reads the window's environment once it is shown there
    if (event->type() == ViewEnv::changeType() || event->type() == QEvent::Show) {
        refresh();
        QWidget::update();
    }
    return QWidget::event(event);
}

void MotionPiece::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_loopView) {
        m_loopView->setGeometry(rect());
    }
    // Every direct child is kept at the piece's full size, the loop view included.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        child->setGeometry(rect());
    }
}

PulseDot::PulseDot(double size, QWidget *parent)
    : MotionPiece(parent)
{
    // The size is rounded up, so 7.5 gives an 8 by 8 widget.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    refresh();
}

PulseDot::~PulseDot() = default;

void PulseDot::refresh()
{
    const ViewEnv env = ViewEnv::of(this);
    LoopLayerView *view = liveView(!env.offscreen, PieceLoops::dotPulse(), env.reduceMotion());
    if (!view) {
        return;
    }
    // The paint function is set afresh on each refresh; the accent is resolved when painting, from
    // the view's own environment and scheme.
    view->setPaint([](QPainter &painter, const LoopLayerView &v, std::optional<double> value) {
        painter.setOpacity(PieceLoops::dotOpacity(value));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ViewEnv::of(&v).accent.top.resolve(v.scheme()));
        painter.drawEllipse(centredSquare(v.rect()));
    });
}

void PulseDot::paintEvent(QPaintEvent *)
{
    // While a loop view exists it does all the drawing, so the piece draws nothing beneath it.
    if (loopView()) {
        return;
    }
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(env.accent.top.resolve(env.colorScheme));
    painter.drawEllipse(centredSquare(rect()));
}

namespace
{

void paintGlyph(QPainter &painter, const QRectF &area, std::string_view symbol, double size, const QColor &color)
{
    // A symbol with no icon name draws nothing.
    if (!Symbol::iconName(symbol)) {
        return;
    }
    const QRectF box(area.center().x() - size / 2, area.center().y() - size / 2, size, size);
    Symbol::paint(painter, box, symbol, color);
}

} // namespace

PulseGlyph::PulseGlyph(std::string symbol, double size, QColor color, QWidget *parent)
    : MotionPiece(parent)
    , m_symbol(std::move(symbol))
    , m_size(size)
    , m_color(std::move(color))
{
    // The widget is 1.4 times the glyph, so the glyph scaled up to 1.08 by the pulse stays inside
    // it; a size of 10 gives 14.
    const int side = static_cast<int>(std::ceil(size * 1.4));
    setFixedSize(side, side);
    refresh();
}

PulseGlyph::~PulseGlyph() = default;

void PulseGlyph::refresh()
{
    const ViewEnv env = ViewEnv::of(this);
    LoopLayerView *view = liveView(!env.offscreen, PieceLoops::glyphPulse(), env.reduceMotion());
    if (!view) {
        return;
    }
    // Symbol, size and colour are copied into the paint function, so it does not read the piece's
    // members while painting.
    view->setPaint([symbol = m_symbol, size = m_size, color = m_color](QPainter &painter,
                       const LoopLayerView &v,
                       std::optional<double> value) {
        const PieceLoops::GlyphPose pose = PieceLoops::glyphPose(value);
        painter.setOpacity(pose.opacity);
        const QPointF centre = QRectF(v.rect()).center();
        // Scaling about the centre keeps the glyph in place while it pulses.
        painter.translate(centre);
        painter.scale(pose.scale, pose.scale);
        painter.translate(-centre);
        paintGlyph(painter, v.rect(), symbol, size, color);
    });
}

void PulseGlyph::paintEvent(QPaintEvent *)
{
    if (loopView()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlyph(painter, rect(), m_symbol, m_size, m_color);
}

FlowDashes::FlowDashes(QPointF from,
    QPointF to,
    QColor color,
    double cyclesPerSecond,
    double lineWidth,
    QWidget *parent)
    : MotionPiece(parent)
    , m_from(from)
    , m_to(to)
    , m_color(std::move(color))
    , m_cyclesPerSecond(cyclesPerSecond)
    , m_lineWidth(lineWidth)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    refresh();
}

FlowDashes::~FlowDashes() = default;

void FlowDashes::setCyclesPerSecond(double cyclesPerSecond)
{
    // No equality test here: `refresh` compares the resulting loop and restarts the march only
    // when it differs.
    m_cyclesPerSecond = cyclesPerSecond;
    refresh();
}

void FlowDashes::setColor(const QColor &color)
{
    if (color == m_color) {
        return;
    }
    m_color = color;
    // Both drawings are refreshed: the still one of the piece and, when live, the loop view's.
    QWidget::update();
    if (loopView()) {
        loopView()->repaintContent();
    }
}

void FlowDashes::setClipsToCapsule(bool clips)
{
    m_clipsToCapsule = clips;
    QWidget::update();
    if (loopView()) {
        loopView()->repaintContent();
    }
}

void FlowDashes::paintLine(QPainter &painter, const QSizeF &area, double phase) const
{
    if (m_clipsToCapsule) {
        // `area` is the drawing's size, so the capsule spans the whole piece.
        painter.setClipPath(Look::capsule(QRectF(QPointF(0, 0), area)), Qt::IntersectClip);
    }
    // A floor of 0.01 keeps the divisions below finite for a line width of zero; the pen itself
    // keeps the given width.
    const double width = std::max(m_lineWidth, 0.01);
    QPen pen(m_color, m_lineWidth, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt counts dashes in line widths
    pen.setDashPattern({3 / width, 11 / width});
    pen.setDashOffset(phase / width);
    painter.setPen(pen);
    // `m_from` and `m_to` are fractions of the area, so (0, 0.5) to (1, 0.5) runs across the
    // middle at any size.
    painter.drawLine(QPointF(m_from.x() * area.width(), m_from.y() * area.height()),
        QPointF(m_to.x() * area.width(), m_to.y() * area.height()));
}

void FlowDashes::refresh()
{
    const ViewEnv env = ViewEnv::of(this);
    const std::optional<Loop> march = PieceLoops::dashMarch(m_cyclesPerSecond);
    LoopLayerView *view = liveView(!env.offscreen, march, env.reduceMotion());
    if (!view) {
        return;
    }
    // a march moves its dashes a pixel at a time: drawn once per pixel, not at every display frame
    view->setTravel(PieceLoops::dashPeriod);
    // a new speed replaces the march and starts it afresh; the same speed leaves it running
    if (view->loop() != march) {
        view->setLoop(march);
    }
    view->setPaint([this](QPainter &painter, const LoopLayerView &v, std::optional<double> value) {
        // Paints through this piece's `paintLine`, so colour and clipping changes reach the loop
        // at its next repaint.
        paintLine(painter, v.size(), PieceLoops::dashPhase(value));
    });
}

void FlowDashes::paintEvent(QPaintEvent *)
{
    if (loopView()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The still line is drawn at phase 0, where the march starts.
    paintLine(painter, size(), 0);
}

CheckDrawView::CheckDrawView(Colors colors, bool reduceMotion, QWidget *parent)
    : QWidget(parent)
    , m_colors(std::move(colors))
    , m_reduceMotion(reduceMotion)
{
    // Not a `MotionPiece`, but made transparent to the mouse and to accessibility in the same way.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleMark::hide(this);
}

CheckDrawView::~CheckDrawView() = default;

void CheckDrawView::setColors(Colors colors)
{
    m_colors = std::move(colors);
    update();
}

void CheckDrawView::add(std::string key, MotionAnimation *animation)
{
    // A new animation under a used key stops and deletes the earlier one, so two animations never
    // drive one value.
    delete m_animations[key];
    m_animations[key] = animation;
    connect(animation, &QVariantAnimation::valueChanged, this, [this] {
        update();
    });
    // A finished animation deletes itself; `animation` then finds no running one for its key and
    // the model value is shown.
    connect(animation, &QAbstractAnimation::finished, animation, &QObject::deleteLater);
    animation->run();
}

void CheckDrawView::play()
{
    // the finished state is set first; the animations only show the way there
    m_discOpacity = 1;
    m_discScale = 1;
    m_strokeEnd = 1;
    if (m_reduceMotion) {
        const std::optional<Anim> fade = Motion::spring(MotionSpec::pop, true);
        // Under reduced motion the disc only fades in, by the reduced pop spring or, when there is
        // none, by the quick timing; it neither grows nor draws its stroke.
        add("fade", new MotionAnimation(fade.value_or(Motion::animation(MotionSpec::quick)), this));
    } else {
        add("grow", new MotionAnimation(Motion::grow(), this));
        // Without reduced motion the disc grows and the stroke draws together, the stroke over
        // 0.35 s with an ease-out; the disc's opacity is shown at its model value 1.
        add("stroke", new MotionAnimation(Anim{Anim::Timed{0.35, MotionSpec::Curve::easeOut()}}, this));
    }
    update();
}

bool CheckDrawView::isComplete() const
{
    // Tests the model values, not the presented ones, so it holds as soon as `play` has run, while
    // its animations still play, provided the window opacity is 1.
    return m_strokeEnd == 1 && m_discScale == 1 && m_discOpacity == 1 && windowOpacity() == 1;
}

MotionAnimation *CheckDrawView::animation(std::string_view key) const
{
    const auto found = m_animations.find(key);
    // An unknown key or a stopped animation gives null.
    return found == m_animations.end() ? nullptr : runningOrNull(found->second);
}

double CheckDrawView::presented(std::string_view key, double model, double from) const
{
    const MotionAnimation *running = animation(key);
    // A running animation presents its value between `from` and the model value; otherwise the
    // model value itself, so halfway through the growth the disc scale lies between 0.6 and 1.
    return running ? running->at(from, model) : model;
}

double CheckDrawView::discOpacity() const
{
    return presented("fade", m_discOpacity, 0);
}

double CheckDrawView::discScale() const
{
    return presented("grow", m_discScale, 0.6);
}

double CheckDrawView::strokeEnd() const
{
    return presented("stroke", m_strokeEnd, 0);
}

void CheckDrawView::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = ViewEnv::of(this).colorScheme;
    const QRectF disc = centredSquare(rect());
    const double d = disc.width();
    // A widget with no width or height draws nothing.
    if (d <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(discOpacity());
    painter.translate(disc.center());
    painter.scale(discScale(), discScale());
    // Scales about the disc's centre and then works in a d by d square, so the mark grows together
    // with the disc.
    painter.translate(-d / 2, -d / 2);
    QLinearGradient gradient(0, 0, 0, d);
    gradient.setColorAt(0, m_colors.top.resolve(scheme));
    gradient.setColorAt(1, m_colors.bottom.resolve(scheme));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(0, 0, d, d));
    const double end = strokeEnd();
    // A stroke end of 0 draws no mark at all, not even the round cap of its first point.
    if (end > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_colors.ink.resolve(scheme),
            PieceLoops::checkLineWidth(d),
            Qt::SolidLine,
            Qt::RoundCap,
            Qt::RoundJoin));
        painter.drawPath(partialPolyline(PieceLoops::checkPoints(d), end));
    }
}

void paintCheckDisc(QPainter &painter, const QRectF &rect, const Accent &accent, ColorScheme scheme, double markScale)
{
    const QRectF disc = centredSquare(rect);
    // Save and restore leave the caller's painter as it was given.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent.gradient(disc, scheme));
    painter.drawEllipse(disc);
    // The mark's side is a fraction of the disc: a disc of 24 with a scale of 0.5 takes a 12 by 12
    // mark.
    const double mark = disc.width() * markScale;
    Symbol::paint(painter,
        QRectF(disc.center().x() - mark / 2, disc.center().y() - mark / 2, mark, mark),
        "checkmark",
        Ink::onAccent().resolve(scheme));
    painter.restore();
}

CheckDraw::CheckDraw(double size, QWidget *parent)
    : MotionPiece(parent)
{
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    refresh();
}

CheckDraw::~CheckDraw() = default;

void CheckDraw::refresh()
{
    const ViewEnv env = ViewEnv::of(this);
    if (env.offscreen) {
        // Offscreen no view is kept, and the still disc is painted by `paintEvent`.
        dropPart(m_view);
        return;
    }
    const CheckDrawView::Colors colors{env.accent.top, env.accent.bottom, Ink::onAccent()};
    if (m_view) {
        // An existing view takes the new colours and motion setting without playing its mark
        // again.
        m_view->setReduceMotion(env.reduceMotion());
        m_view->setColors(colors);
        return;
    }
    m_view = new CheckDrawView(colors, env.reduceMotion(), this);
    m_view->setGeometry(rect());
    m_view->show();
    // the mark draws once the view is in place
    QMetaObject::invokeMethod(
        m_view,
        [view = m_view] {
            if (view) {
                view->play();
            }
        },
        Qt::QueuedConnection);
}

void CheckDraw::paintEvent(QPaintEvent *)
{
    if (m_view) {
        return;
    }
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    // The still picture is the disc with its check mark at half the disc's width.
    paintCheckDisc(painter, rect(), env.accent, env.colorScheme, 0.5);
}

RollingNumber::RollingNumber(double value, QString text, QFont font, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_text(std::move(text))
    , m_font(std::move(font))
{
    // Announced as static text named by the shown text, kept current by `setValue`.
    AccessibleMark::set(this, {QAccessible::StaticText});
    setAccessibleName(m_text);
}

RollingNumber::~RollingNumber() = default;

void RollingNumber::setInk(DynamicColor ink)
{
    m_ink = ink;
    update();
}

void RollingNumber::setValue(double value, QString text)
{
    const bool changed = value != m_value;
    // The previous text is always replaced, so an equal value with new text shows the new text at
    // once without a roll.
    m_previous = m_text;
    // An equal value counts as rising.
    m_rising = value >= m_value;
    m_value = value;
    m_text = std::move(text);
    setAccessibleName(m_text);
    updateGeometry();
    // Deleting the running roll stops it; without a new one the number is drawn at rest.
    delete m_roll;
    if (changed) {
        // No roll is started when the value is unchanged or the timing yields no animation.
        if (const std::optional<Anim> roll = Motion::timing(MotionSpec::count, ReduceMotion::of(this))) {
            m_roll = new MotionAnimation(*roll, this);
            connect(m_roll, &QVariantAnimation::valueChanged, this, [this] {
                update();
            });
            connect(m_roll, &QAbstractAnimation::finished, m_roll, &QObject::deleteLater);
            m_roll->run();
        }
    }
    update();
}

namespace
{

// Digits take cells of one width so that a rolling number does not shift sideways.
double cellWidth(const QFont &font, QChar c)
{
    // A digit takes the even cell width, any other character its own advance.
    return c.isDigit() ? EvenDigits::cell(font) : QFontMetricsF(font).horizontalAdvance(c);
}

double textWidth(const QFont &font, const QString &text)
{
    double width = 0;
    for (const QChar c : text) {
        width += cellWidth(font, c);
    }
    return width;
}

} // namespace

QSize RollingNumber::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    // Sized to the current text only; during a roll the previous text is drawn from the right edge
    // as well.
    return QSize(static_cast<int>(std::ceil(textWidth(m_font, m_text))), static_cast<int>(std::ceil(metrics.height())));
}

void RollingNumber::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(m_ink ? m_ink->resolve(ViewEnv::of(this).colorScheme) : palette().color(foregroundRole()));
    const QFontMetricsF metrics(m_font);
    const double height = metrics.height();
    const double top = (this->height() - height) / 2;
    // Without a roll the progress is 1, so every character is drawn at rest.
    const double progress = m_roll ? std::clamp(m_roll->currentValue().toDouble(), 0.0, 1.0) : 1.0;
    // characters are matched from the right, where the units are
    const qsizetype count = std::max(m_text.size(), m_previous.size());
    double x = width();
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype now = m_text.size() - 1 - i;
        const qsizetype before = m_previous.size() - 1 - i;
        const QChar c = now >= 0 ? m_text[now] : QChar();
        const QChar old = before >= 0 ? m_previous[before] : QChar();
        // A position the new text does not reach takes the width of the old character, so a digit
        // that goes away still fades in its own cell.
        const double cell = cellWidth(m_font, c.isNull() ? old : c);
        x -= cell;
        const double direction = m_rising ? 1 : -1;
        // Only characters that differ roll: the old one moves out by the progress times the height
        // while fading, and the new one comes in from the other side.
        if (m_roll && c != old) {
            painter.setOpacity(1 - progress);
            if (!old.isNull()) {
                // Rising moves the old character up and brings the new one from below; falling
                // does the reverse.
                painter.drawText(QRectF(x, top - direction * height * progress, cell, height), Qt::AlignCenter, old);
            }
            painter.setOpacity(progress);
        } else {
            painter.setOpacity(1);
        }
        if (!c.isNull()) {
            // With a height of 20 and progress 0.25 while rising, the old character sits 5 above
            // its place at opacity 0.75 and the new one 15 below at 0.25.
            const double offset = m_roll && c != old ? direction * height * (1 - progress) : 0;
            painter.drawText(QRectF(x, top + offset, cell, height), Qt::AlignCenter, QString(c));
        }
    }
}

} // namespace gantrix
