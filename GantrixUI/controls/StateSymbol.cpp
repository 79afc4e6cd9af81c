// Task-state symbols with their turning ring and check, and the one-time shimmer sweep.
#include "GantrixUI/controls/StateSymbol.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPainterPath>

#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/motion/MotionPieces.h"

namespace gantrix
{

namespace
{

// Merges several lambdas into one visitor, so `std::visit` picks the overload for the variant's
// current type.
template<typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Deduction guide: `Overloaded{a, b}` deduces its base types from the lambdas.
template<typename... F>
Overloaded(F...) -> Overloaded<F...>;

// Only direct children are stretched to the parent's full rect; grandchildren follow through their
// own parents' resizes.
void fitChildren(QWidget &parent)
{
    for (QWidget *child : parent.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        child->setGeometry(parent.rect());
    }
}

} // namespace

ShimmerView::ShimmerView(bool reduceMotion, QWidget *parent)
    : QWidget(parent)
    , m_reduceMotion(reduceMotion)
{
    // The shimmer never takes clicks, and accessibility never reports it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleMark::hide(this);
}

ShimmerView::~ShimmerView() = default;

void ShimmerView::sweep()
{
    // With reduced motion no sweep runs, and the view keeps its resting stops.
    if (m_reduceMotion) {
        return;
    }
    // the band's resting place never changes: when the sweep ends the band is gone again
    delete m_sweep;
    m_sweep = new MotionAnimation(Anim{Anim::Timed{0.45, MotionSpec::Curve::easeInOut()}}, this);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this] {
        update();
    });
    // Once finished the animation deletes itself, and `locations` goes back to the resting stops.
    connect(m_sweep, &QAbstractAnimation::finished, m_sweep, &QObject::deleteLater);
    m_sweep->run();
    update();
}

std::array<double, 3> ShimmerView::locations() const
{
    if (!m_sweep || m_sweep->state() == QAbstractAnimation::Stopped) {
        return restingLocations;
    }
    std::array<double, 3> now{};
    for (std::size_t i = 0; i < now.size(); ++i) {
        // Each of the three stops moves from its sweep start to its resting place by the
        // animation's current progress.
        now[i] = m_sweep->at(sweepStartLocations[i], restingLocations[i]);
    }
    return now;
}

void ShimmerView::paintEvent(QPaintEvent *)
{
    const std::array<double, 3> stops = locations();
    // The band lies wholly outside the view (left stop past the right edge, or right stop before
    // the left edge), so nothing is drawn.
    if (stops[0] >= 1 || stops[2] <= 0) {
        return;
    }
    // the gradient runs across the width; stops outside 0-1 are mapped onto a wider line
    const double w = width();
    // Stops are fractions of the width: width 100 with stops {0.2, 0.5, 0.8} gives a gradient from
    // x 20 to x 80, peaking at (0.5 − 0.2) / 0.6 = 0.5 of it.
    QLinearGradient band(QPointF(stops[0] * w, 0), QPointF(stops[2] * w, 0));
    band.setColorAt(0, QColor(255, 255, 255, 0));
    band.setColorAt((stops[1] - stops[0]) / (stops[2] - stops[0]), QColor::fromRgbF(1, 1, 1, 0.35F));
    band.setColorAt(1, QColor(255, 255, 255, 0));
    QPainter painter(this);
    painter.fillRect(rect(), band);
}

ShimmerBase::ShimmerBase(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleMark::hide(this);
}

ShimmerBase::~ShimmerBase() = default;

void ShimmerBase::refresh()
{
    const ViewEnv env = ViewEnv::of(this);
    // Offscreen there is no shimmer view at all.
    if (env.offscreen) {
        dropPart(m_view);
        return;
    }
    const bool made = !m_view;
    if (made) {
        m_view = new ShimmerView(env.reduceMotion(), this);
        m_view->setGeometry(rect());
        m_view->show();
    }
    m_view->setReduceMotion(env.reduceMotion());
    // `made` tells the subclass whether the view was just created or already existed.
    updateView(*m_view, made);
}

bool ShimmerBase::event(QEvent *event)
{
    if (event->type() == ViewEnv::changeType()) {
        refresh();
    }
    // The environment change is also passed on to QWidget.
    return QWidget::event(event);
}

void ShimmerBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // a resize moves the band at once, never animated
    fitChildren(*this);
}

std::string_view StateFace::name() const
{
    return std::visit(Overloaded{
                          [](const Found &) {
                              return std::string_view("found");
                          },
                          [](const Waiting &) {
                              return std::string_view("waiting");
                          },
                          [](const Working &) {
                              return std::string_view("working");
                          },
                          [](const Done &) {
                              return std::string_view("done");
                          },
                          [](const NeedsAction &) {
                              return std::string_view("needsAction");
                          },
                          [](const Off &) {
                              return std::string_view("off");
                          },
                      },
        value);
}

double StateSymbolMetrics::lineWidth(double size)
{
    // One twelfth of the size with a floor of 1.5: size 24 gives 2, size 12 gives 1.5.
    return std::max(size / 12, 1.5);
}

double StateSymbolMetrics::dashLength(double side, double line)
{
    return (side - line) * std::numbers::pi / 20;
}

double StateSymbolMetrics::foundFontSize(std::int64_t count, double size)
{
    // Counts of two or more digits get a smaller font: size 20 gives 10 for 9 and 8 for 12.
    return count >= 10 ? 0.4 * size : 0.5 * size;
}

namespace
{

QPen ringPen(const QColor &color, double line, Qt::PenCapStyle cap)
{
    QPen pen(color, line, Qt::SolidLine, cap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// A dashed circle inset by half the line, ten dashes and ten gaps; Qt counts dashes in line widths.
void paintDashedRing(QPainter &painter, const QRectF &area, const QColor &color, double line)
{
    // The smaller side gives a centred circle, inset by half the line so the stroke stays inside
    // the area.
    const double side = std::min(area.width(), area.height());
    const QRectF circle(area.center().x() - side / 2 + line / 2,
        area.center().y() - side / 2 + line / 2,
        side - line,
        side - line);
    QPen pen = ringPen(color, line, Qt::RoundCap);
    // Qt measures dashes in pen widths, so the length is divided by the line; the 0.01 floor
    // avoids dividing by zero.
    const double dash = StateSymbolMetrics::dashLength(side, line) / std::max(line, 0.01);
    pen.setDashPattern({dash, dash});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
}

} // namespace

TurningRing::TurningRing(QColor color, double line, double turnsFor, bool reduceMotion, QWidget *parent)
    : QWidget(parent)
    , m_view(new LoopLayerView(std::nullopt, reduceMotion, this))
    , m_color(std::move(color))
    , m_line(line)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleMark::hide(this);
    m_view->setStopsAfter(turnsFor);
    // Each loop value is a fraction of a turn around the centre (0.25 → 90°); no value draws the
    // ring unrotated.
    m_view->setPaint([this](QPainter &painter, const LoopLayerView &v, std::optional<double> value) {
        const QPointF centre = QRectF(v.rect()).center();
        painter.translate(centre);
        painter.rotate(value.value_or(0) * 360);
        painter.translate(-centre);
        paintDashedRing(painter, v.rect(), m_color, m_line);
    });
    // writing the loop clears any expiry and starts it when the ring can be seen
    m_view->setLoop(rotation());
}

TurningRing::~TurningRing() = default;

Loop TurningRing::rotation()
{
    // A 2.4 s loop on a straight-line curve, so the ring turns at a steady speed.
    return Loop{2.4, MotionSpec::Curve::bezier(0, 0, 1, 1), false};
}

// Colour, line and reduced motion change in place; the ring keeps its view and redraws.
void TurningRing::apply(QColor color, double line, bool reduceMotion)
{
    m_view->setReduceMotion(reduceMotion);
    m_color = std::move(color);
    m_line = line;
    m_view->redraw();
}

void TurningRing::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}

StateSymbol::StateSymbol(StateFace face, double size, double turnsFor, QWidget *parent)
    : QWidget(parent)
    , m_face(std::move(face))
    , m_size(size)
    , m_turnsFor(turnsFor)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleMark::hide(this);
    // The widget is square and rounded up: size 17.5 gives 18 × 18.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    rebuild();
}

StateSymbol::~StateSymbol() = default;

void StateSymbol::setFace(StateFace face)
{
    // An equal face changes nothing, so no fade restarts.
    if (face == m_face) {
        return;
    }
    // the check draws with motion only on the way into done from another face
    m_drawDone = face.isDone() && !m_face.isDone();
    // The old face is kept so `paintEvent` can cross-fade from it.
    m_previous = m_face;
    m_face = std::move(face);
    delete m_fade;
    // A fade starts only when `Motion::animation` gives one for quick timing under this widget's
    // reduced-motion setting.
    if (const std::optional<Anim> fade = Motion::animation(MotionSpec::quick, ReduceMotion::of(this))) {
        m_fade = new MotionAnimation(*fade, this);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this] {
            update();
        });
        connect(m_fade, &QAbstractAnimation::finished, m_fade, &QObject::deleteLater);
        m_fade->run();
    }
    rebuild();
}

void StateSymbol::rebuild()
{
    const ViewEnv env = ViewEnv::of(this);
    const double line = StateSymbolMetrics::lineWidth(m_size);
    // The live ring exists only for Working and only on screen; offscreen `paintFace` draws the
    // ring standing still.
    const bool working = std::holds_alternative<StateFace::Working>(m_face.value) && !env.offscreen;
    if (!working) {
        dropPart(m_ring);
    } else if (m_ring) {
        // An existing ring is updated rather than rebuilt, so its turn keeps running.
        m_ring->apply(env.accent.ink.resolve(env.colorScheme), line, env.reduceMotion());
    } else {
        m_ring = new TurningRing(env.accent.ink.resolve(env.colorScheme), line, m_turnsFor, env.reduceMotion(), this);
        m_ring->setGeometry(rect());
        m_ring->show();
    }
    // The drawn check needs done reached through `setFace` from another face; otherwise
    // `paintFace` draws the static disc.
    const bool drawing = m_face.isDone() && m_drawDone && !env.offscreen;
    if (!drawing) {
        dropPart(m_check);
    } else if (!m_check) {
        m_check = new CheckDraw(m_size, this);
        m_check->setGeometry(rect());
        m_check->show();
    }
    update();
}

bool StateSymbol::event(QEvent *event)
{
    if (event->type() == ViewEnv::changeType()) {
        rebuild();
    }
    return QWidget::event(event);
}

void StateSymbol::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitChildren(*this);
}

void StateSymbol::paintFace(QPainter &painter, const StateFace &face) const
{
    const ViewEnv env = ViewEnv::of(this);
    const ColorScheme scheme = env.colorScheme;
    const double s = m_size;
    const double w = StateSymbolMetrics::lineWidth(s);
    // The s × s box is centred in the widget, and `inside` pulls the outline in by half a line so
    // it is not clipped.
    const QRectF box((width() - s) / 2, (height() - s) / 2, s, s);
    const QRectF inside = box.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    const auto outline = [&](const QColor &color) {
        painter.setPen(ringPen(color, w, Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(inside);
    };
    const auto symbolAt = [&](std::string_view symbol, double scale, const QColor &color) {
        const double side = s * scale;
        Symbol::paint(painter,
            QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
            symbol,
            color);
    };
    std::visit(
        Overloaded{
            [&](const StateFace::Waiting &) {
                outline(Ink::tertiary().resolve(scheme));
            },
            [&](const StateFace::Working &) {
                // the live ring draws itself; offscreen the same ring stands still
                if (!m_ring) {
                    paintDashedRing(painter, box, env.accent.ink.resolve(scheme), w);
                }
            },
            [&](const StateFace::Done &) {
                // Without a live check the finished disc is drawn directly.
                if (!m_check) {
                    paintCheckDisc(painter, box, env.accent, scheme, 0.46);
                }
            },
            [&](const StateFace::Found &found) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(Ink::primary().resolve(scheme));
                painter.drawEllipse(box);
                QFont font = FontSpec{StateSymbolMetrics::foundFontSize(found.count, s), QFont::Bold, true}.font();
                painter.setFont(font);
                painter.setPen(Surface::windowBottom().resolve(scheme));
                painter.drawText(box, Qt::AlignCenter, QString::number(found.count));
            },
            [&](const StateFace::NeedsAction &) {
                outline(Ink::danger().resolve(scheme));
                symbolAt("key.fill", 0.44, Ink::danger().resolve(scheme));
            },
            [&](const StateFace::Off &) {
                outline(Ink::tertiary().resolve(scheme));
                // A bar 0.42·s wide and one line tall, centred: size 24 gives about 10.1 × 2.
                const QRectF bar(box.center().x() - 0.21 * s, box.center().y() - w / 2, 0.42 * s, w);
                painter.fillPath(Look::capsule(bar), Ink::tertiary().resolve(scheme));
            },
        },
        face.value);
}

void StateSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fade's value clamped to 0–1; with no running fade the new face is fully drawn.
    const double progress =
        m_fade && m_fade->state() != QAbstractAnimation::Stopped ? std::clamp(m_fade->at(0, 1), 0.0, 1.0) : 1.0;
    // Cross-fade: at progress 0.3 the previous face draws at 0.7 opacity under the new one at 0.3.
    if (progress < 1 && m_previous) {
        painter.setOpacity(1 - progress);
        paintFace(painter, *m_previous);
    }
    painter.setOpacity(progress);
    paintFace(painter, m_face);
}

} // namespace gantrix
