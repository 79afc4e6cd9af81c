// The motion modifiers: arriving, hover lift, bump pulses and growing between matched frames.
#include "GantrixUI/motion/MotionModifiers.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QPauseAnimation>
#include <QSequentialAnimationGroup>
#include <QWidget>

#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"

namespace gantrix
{

Arrive::Arrive(QWidget *view, int index)
    : QObject(view)
    , m_view(view)
    , m_index(index)
{
    view->installEventFilter(this);
    const ViewEnv env = ViewEnv::of(view);
    // Offscreen the widget is set at its arrived state at once; otherwise it starts invisible, and
    // under reduced motion without the 8 pixel offset, so that only the fade remains.
    present(env.offscreen ? 1 : 0, env.reduceMotion());
    // A widget not yet visible arrives later, from the Show event that `eventFilter` passes to
    // `appear`.
    if (view->isVisible()) {
        appear();
    }
}

Arrive::~Arrive() = default;

double Arrive::delay(int index, bool reduced)
{
    // A delay in seconds; `appear` rounds it to whole milliseconds, so 0.06 s becomes a 60 ms
    // pause.
    return reduced ? 0 : MotionSpec::staggerDelay(index);
}

void Arrive::present(double progress, bool reduced)
{
    MotionState &state = MotionState::of(m_view);
    state.opacity = progress;
    // The slide shrinks with progress: at 0.25 the widget sits 6 pixels below its place, at 1 on
    // it.
    state.offsetY = reduced ? 0 : 8 * (1 - progress);
    state.changed();
}

void Arrive::appear()
{
    // Runs once per modifier: later Show events, such as after hiding and showing again, leave the
    // widget as it is.
    if (m_appeared || !m_view) {
        return;
    }
    m_appeared = true;
    const ViewEnv env = ViewEnv::of(m_view);
    if (m_shown || env.offscreen) {
        present(1, env.reduceMotion());
        return;
    }
    const bool reduced = env.reduceMotion();
    m_shown = true;
    const std::optional<Anim> arrival = Motion::animation(MotionSpec::enter, reduced);
    // With no animation to play, or when motion is drawn still, the widget jumps to its arrived
    // state.
    if (!arrival || Motion::drawsStill()) {
        present(1, reduced);
        return;
    }
    auto *group = new QSequentialAnimationGroup(this);
    const int pause = static_cast<int>(std::lround(delay(m_index, reduced) * 1000));
    // A zero delay adds no pause, so the group starts with the fade and slide.
    if (pause > 0) {
        group->addPause(pause);
    }
    auto *move = new MotionAnimation(*arrival, group);
    group->addAnimation(move);
    connect(move, &QVariantAnimation::valueChanged, this, [this, move, reduced] {
        present(move->at(0, 1), reduced);
    });
    // The group ends by writing progress 1, so the widget is left exactly in place whatever the
    // last animated value was.
    connect(group, &QAbstractAnimation::finished, this, [this, reduced] {
        present(1, reduced);
    });
    m_animation = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

bool Arrive::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Show) {
        appear();
    }
    return QObject::eventFilter(watched, event);
}

HoverLift::HoverLift(QWidget *view, double radius)
    : QObject(view)
    , m_view(view)
    , m_radius(radius)
{
    view->setAttribute(Qt::WA_Hover);
    view->installEventFilter(this);
    present();
}

HoverLift::~HoverLift() = default;

void HoverLift::setHovering(bool hovering)
{
    // Repeated notices of the same state, such as both Enter and HoverEnter, start nothing new.
    if (hovering == m_hovering) {
        return;
    }
    m_hovering = hovering;
    // Starting from the values reached so far lets a change reversed halfway turn back from where
    // it is, not from the far end.
    m_fromHover = m_hover;
    m_fromLift = m_lift;
    delete m_animation;
    // the same quick ease-out with or without reduced motion
    m_animation = new MotionAnimation(Motion::quick(), this);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] {
        present();
    });
    connect(m_animation, &QAbstractAnimation::finished, m_animation, &QObject::deleteLater);
    m_animation->run();
    // Writes the state at once, before the first animation frame arrives.
    present();
}

void HoverLift::present()
{
    if (!m_view) {
        return;
    }
    // Under reduced motion the brightening still follows the pointer, but the lift's target stays
    // 0.
    const bool lifted = m_hovering && !ReduceMotion::of(m_view);
    const bool running = m_animation && m_animation->state() != QAbstractAnimation::Stopped;
    // While an animation runs, each value moves from where the change began towards its target; at
    // rest it is the target itself.
    m_hover = running ? m_animation->at(m_fromHover, m_hovering ? 1 : 0) : (m_hovering ? 1 : 0);
    m_lift = running ? m_animation->at(m_fromLift, lifted ? 1 : 0) : (lifted ? 1 : 0);
    MotionState &state = MotionState::of(m_view);
    state.brighten = 0.05 * m_hover;
    state.cornerRadius = m_radius;
    // Halfway up, a lift of 0.5 gives a scale of 1.01 and shadow values of 0.09, 5 and 4 times
    // 0.5, that is 2.
    state.hoverScale = 1 + 0.02 * m_lift;
    state.shadow = ShadowSpec{Qt::black, 0.18 * m_lift, 10 * m_lift, 4 * m_lift};
    state.changed();
}

bool HoverLift::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter) {
            setHovering(true);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) {
            setHovering(false);
        }
    }
    return QObject::eventFilter(watched, event);
}

double BumpCurve::value(double scale, double seconds)
{
    // At or before the start and from the end on the factor is exactly 1, so a finished pulse
    // leaves no residue.
    if (seconds <= 0 || seconds >= outSeconds + backSeconds) {
        return 1;
    }
    // the grow spring, carried from the first keyframe into the second with its speed
    const DampedSpring spring = DampedSpring::of(MotionSpec::pop);
    constexpr double step = 1.0 / 2000;
    double x = 1;
    double v = 0;
    // Steps the spring forward by semi-implicit Euler at 2000 steps a second from rest at 1,
    // pulled towards `scale` for the first 0.1 s and towards 1 after; 0.2 s into the pulse this
    // runs 400 steps.
    for (double t = 0; t < seconds; t += step) {
        const double target = t < outSeconds ? scale : 1;
        const double a = -spring.stiffness * (x - target) - spring.damping * v;
        v += a * step;
        x += v * step;
    }
    return x;
}

BumpBase::BumpBase(QWidget *view, double scale)
    : QObject(view)
    , m_view(view)
    , m_scale(scale)
{
}

BumpBase::~BumpBase() = default;

void BumpBase::play()
{
    if (!m_view || ReduceMotion::of(m_view) || Motion::drawsStill()) {
        return;
    }
    // A new trigger during a pulse replaces the running pulse, so pulses never overlap.
    delete m_pulse;
    auto *pulse = new QVariantAnimation(this);
    pulse->setStartValue(0.0);
    pulse->setEndValue(1.0);
    const double total = BumpCurve::outSeconds + BumpCurve::backSeconds;
    // The pulse lasts 0.1 plus 0.25 seconds, rounded to 350 ms; its 0 to 1 value is mapped back to
    // seconds for the curve.
    pulse->setDuration(static_cast<int>(std::lround(total * 1000)));
    connect(pulse, &QVariantAnimation::valueChanged, this, [this, pulse, total] {
        MotionState &state = MotionState::of(m_view);
        state.bumpScale = BumpCurve::value(m_scale, pulse->currentValue().toDouble() * total);
        state.changed();
    });
    connect(pulse, &QAbstractAnimation::finished, this, [this] {
        MotionState &state = MotionState::of(m_view);
        // The end writes exactly 1 rather than the last sampled value.
        state.bumpScale = 1;
        state.changed();
    });
    m_pulse = pulse;
    pulse->start(QAbstractAnimation::DeleteWhenStopped);
}

GrowSpace::GrowSpace(QObject *parent)
    : QObject(parent)
{
}

GrowSpace::~GrowSpace() = default;

void GrowSpace::animate(const Anim &animation, const std::function<void()> &change)
{
    // The animation is only current while `change` runs, so only widgets shown or hidden inside
    // it, whose events arrive during the call, take part in growing.
    m_current = animation;
    change();
    m_current.reset();
}

std::optional<QRectF> GrowSpace::frame(const std::string &id) const
{
    const auto found = m_frames.find(id);
    return found == m_frames.end() ? std::nullopt : std::optional<QRectF>(found->second);
}

void GrowSpace::record(const std::string &id, const QRectF &frame)
{
    // A later frame for the same identifier replaces the earlier one.
    m_frames[id] = frame;
}

Grows::Grows(QWidget *view, std::string id, GrowSpace *space, bool isSource)
    : QObject(view)
    , m_view(view)
    , m_id(std::move(id))
    , m_space(space)
    , m_isSource(isSource)
{
    view->installEventFilter(this);
    if (view->isVisible()) {
        remember();
    }
}

Grows::~Grows() = default;

void Grows::remember(QEvent::Type event)
{
    if (!m_space || !m_view || ReduceMotion::of(m_view)) {
        return;
    }
    // a follower takes its counterpart's frame but does not lend its own while a source holds the identifier
    if (m_isSource || !m_space->frame(m_id) || event == QEvent::Hide) {
        // The frame is taken in the window's coordinates, so counterparts under different parents
        // can be compared.
        m_space->record(m_id, QRectF(m_view->mapTo(m_view->window(), QPoint(0, 0)), QSizeF(m_view->size())));
    }
}

void Grows::arrive()
{
    // Outside an animated change, or under reduced motion, the widget only records its frame and
    // appears without growing.
    if (!m_space || !m_view || ReduceMotion::of(m_view) || !m_space->current()) {
        remember();
        return;
    }
    // The counterpart's frame must be read before `remember` may overwrite it with this widget's
    // own.
    const std::optional<QRectF> from = m_space->frame(m_id);
    const QRectF own(m_view->mapTo(m_view->window(), QPoint(0, 0)), QSizeF(m_view->size()));
    remember();
    // Nothing grows without an earlier frame or when the frames already match; an empty own frame
    // is skipped because the scale below divides by its width and height.
    if (!from || *from == own || own.isEmpty()) {
        return;
    }
    delete m_animation;
    m_animation = new MotionAnimation(*m_space->current(), this);
    const auto place = [this, from = *from, own] {
        const double p = m_animation ? m_animation->at(0, 1) : 1;
        // Interpolates each edge: from (0, 0, 50, 50) to (100, 100, 100, 100) at p 0.5 gives (50,
        // 50, 75, 75), drawn as a move of (-50, -50) and a scale of 0.75.
        const QRectF now(from.x() + (own.x() - from.x()) * p,
            from.y() + (own.y() - from.y()) * p,
            from.width() + (own.width() - from.width()) * p,
            from.height() + (own.height() - from.height()) * p);
        // in the widget's own coordinates: its rectangle drawn onto `now`
        QTransform growth;
        growth.translate(now.x() - own.x(), now.y() - own.y());
        growth.scale(now.width() / own.width(), now.height() / own.height());
        MotionState &state = MotionState::of(m_view);
        // At the end the transform is reset to identity rather than left at a near-identity value.
        state.growth = p >= 1 ? QTransform() : growth;
        state.changed();
    };
    connect(m_animation, &QVariantAnimation::valueChanged, this, place);
    connect(m_animation, &QAbstractAnimation::finished, this, [this] {
        MotionState::of(m_view).growth = QTransform();
        MotionState::of(m_view).changed();
    });
    connect(m_animation, &QAbstractAnimation::finished, m_animation, &QObject::deleteLater);
    // Places the widget on the old frame at once, so it never flashes at its new frame before the
    // first animation frame.
    place();
    m_animation->run();
}

bool Grows::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::Show:
            arrive();
            break;
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            // Moves and resizes of a hidden widget are not recorded; a Hide is, so the frame it
            // leaves from stays available to its counterpart.
            if (m_view->isVisible() || event->type() == QEvent::Hide) {
                remember(event->type());
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

Arrive *View::arrive(QWidget *view, int index)
{
    // The modifier is parented to `view` by its constructor, so it is deleted with the widget.
    return new Arrive(view, index);
}

HoverLift *View::hoverLift(QWidget *view, double radius)
{
    return new HoverLift(view, radius);
}

Grows *View::grows(QWidget *view, std::string id, GrowSpace *space, bool isSource)
{
    return new Grows(view, std::move(id), space, isSource);
}

} // namespace gantrix
