// Motion modifiers attached to widgets: Arrive, HoverLift, Bump and GrowSpace with Grows; each writes its part of
// the widget's MotionState.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <QEvent>
#include <QPointer>
#include <QRectF>
#include <QTransform>

#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/MotionParts.h"
#include "GantrixUI/motion/MotionState.h"

class QAbstractAnimation;
class QWidget;

namespace gantrix
{

/// The widget fades in and slides up 8 pixels into place when first shown; items of a list follow one another
/// 0.03 s apart (up to 0.18 s). Under reduced motion it only fades in, briefly and at once; offscreen it is drawn in
/// place and `shown` stays false.
class Arrive final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Arrive)

public:
    Arrive(QWidget *view, int index);
    ~Arrive() override;

    int index() const { return m_index; }
    bool shown() const { return m_shown; }
    /// The stagger before the arrival of the item at `index`: none under reduced motion.
    static double delay(int index, bool reduced);
    /// The arrival under way (the stagger, then the fade and slide); none at rest.
    QAbstractAnimation *animation() const { return runningOrNull(m_animation); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appear();
    void present(double progress, bool reduced);

    QPointer<QWidget> m_view;
    int m_index;
    bool m_shown = false;
    bool m_appeared = false;
    QPointer<QAbstractAnimation> m_animation;
};

/// While the pointer is over the widget it brightens (white 0.05 over a rounded shape of `radius`) and, unless
/// motion is reduced, lifts: 1.02 times larger with a soft shadow; changes take 0.12 s ease-out.
class HoverLift final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HoverLift)

public:
    HoverLift(QWidget *view, double radius);
    ~HoverLift() override;

    bool hovering() const { return m_hovering; }
    /// Sets the pointer state (entering and leaving the widget do this).
    void setHovering(bool hovering);
    /// The change under way; none at rest.
    MotionAnimation *animation() const { return runningOrNull(m_animation); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void present();

    QPointer<QWidget> m_view;
    double m_radius;
    bool m_hovering = false;
    double m_hover = 0; ///< brightening reached, 0 to 1
    double m_lift = 0; ///< lift reached, 0 to 1
    double m_fromHover = 0;
    double m_fromLift = 0;
    QPointer<MotionAnimation> m_animation;
};

/// The springy pulse of a bump: a spring of response 0.3 s and damping 0.72 towards `scale` for 0.1 s, then from
/// there back to 1 for 0.25 s.
namespace BumpCurve
{
inline constexpr double outSeconds = 0.1;
inline constexpr double backSeconds = 0.25;
/// The size factor `seconds` into the pulse; exactly 1 from its end on.
double value(double scale, double seconds);
} // namespace BumpCurve

/// What a bump shares whatever its trigger.
class BumpBase : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BumpBase)

public:
    BumpBase(QWidget *view, double scale);
    ~BumpBase() override;

    double scale() const { return m_scale; }
    /// The pulse under way; none at rest.
    QVariantAnimation *pulse() const { return runningOrNull(m_pulse); }

protected:
    /// Plays the pulse once, unless motion is reduced.
    void play();

private:
    QPointer<QWidget> m_view;
    double m_scale;
    QPointer<QVariantAnimation> m_pulse;
};

/// The widget pulses in size each time the trigger value changes (by its own equality); never when first shown and
/// never under reduced motion.
template<typename Trigger>
class Bump final : public BumpBase
{
public:
    Bump(QWidget *view, Trigger trigger, double scale)
        : BumpBase(view, scale)
        , m_trigger(std::move(trigger))
    {
    }

    const Trigger &trigger() const { return m_trigger; }
    void setTrigger(Trigger trigger)
    {
        if (trigger == m_trigger) {
            return;
        }
        m_trigger = std::move(trigger);
        play();
    }

private:
    Trigger m_trigger;
};

/// A namespace of matched frames: inside `animate`, a widget that is shown while another with the same identifier
/// leaves grows out of (or shrinks into) the other one's frame.
class GrowSpace final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GrowSpace)

public:
    explicit GrowSpace(QObject *parent = nullptr);
    ~GrowSpace() override;

    /// Runs `change` (which shows and hides widgets) as an animated change with `animation`.
    void animate(const Anim &animation, const std::function<void()> &change);
    /// The animation of the change under way; none outside `animate`.
    const std::optional<Anim> &current() const { return m_current; }

    /// The last frame, in window coordinates, of the widget with `id` that is the source (or the only one).
    std::optional<QRectF> frame(const std::string &id) const;
    void record(const std::string &id, const QRectF &frame);

private:
    std::optional<Anim> m_current;
    std::map<std::string, QRectF> m_frames;
};

/// Ties a widget to its counterparts of the same identifier in a `GrowSpace`; off under reduced motion.
class Grows final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Grows)

public:
    Grows(QWidget *view, std::string id, GrowSpace *space, bool isSource);
    ~Grows() override;

    const std::string &id() const { return m_id; }
    bool isSource() const { return m_isSource; }
    /// The growth under way; none at rest.
    MotionAnimation *animation() const { return runningOrNull(m_animation); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void remember(QEvent::Type event = QEvent::None);
    void arrive();

    QPointer<QWidget> m_view;
    std::string m_id;
    QPointer<GrowSpace> m_space;
    bool m_isSource;
    QPointer<MotionAnimation> m_animation;
};

/// The functions on views: each attaches its modifier to `view` (which owns it) and returns it.
namespace View
{
Arrive *arrive(QWidget *view, int index);
HoverLift *hoverLift(QWidget *view, double radius);
template<typename Trigger>
Bump<Trigger> *bump(QWidget *view, Trigger trigger, double scale)
{
    return new Bump<Trigger>(view, std::move(trigger), scale);
}
Grows *grows(QWidget *view, std::string id, GrowSpace *space, bool isSource);
} // namespace View

} // namespace gantrix
