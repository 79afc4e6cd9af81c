// StateSymbol, a task's state as a small round symbol, and the Shimmer light sweep.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include <QPointer>
#include <QWidget>

#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/motion/LoopLayerView.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/MotionParts.h"

namespace gantrix
{

class CheckDraw;

/// A light band that sweeps once across the view, left to right, each time `sweep` is called; clicks pass through.
class ShimmerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShimmerView)

public:
    explicit ShimmerView(bool reduceMotion, QWidget *parent = nullptr);
    ~ShimmerView() override;

    /// The band's stop positions at rest: beyond the right edge, so nothing shows.
    static constexpr std::array<double, 3> restingLocations{1, 1.15, 1.3};
    /// Where a sweep starts: beyond the left edge.
    static constexpr std::array<double, 3> sweepStartLocations{-0.3, -0.15, 0};

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce) { m_reduceMotion = reduce; }
    /// Runs one 0.45 s ease-in-out sweep, replacing one under way; nothing under reduced motion.
    void sweep();
    /// The sweep under way; none at rest.
    MotionAnimation *sweepAnimation() const { return runningOrNull(m_sweep); }
    /// The band's stop positions now.
    std::array<double, 3> locations() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_reduceMotion;
    QPointer<MotionAnimation> m_sweep;
};

/// What a shimmer shares whatever its trigger: it lays a `ShimmerView` over its whole area, or nothing offscreen.
class ShimmerBase : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShimmerBase)

public:
    explicit ShimmerBase(QWidget *parent = nullptr);
    ~ShimmerBase() override;

    /// The band's view; none while offscreen.
    ShimmerView *view() const { return m_view; }

protected:
    /// Makes or drops the view for the environment and hands over the trigger check.
    void refresh();
    /// Called at every update with the view present: compares the trigger and sweeps on a change.
    virtual void updateView(ShimmerView &view, bool made) = 0;

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<ShimmerView> m_view;
};

/// A band that sweeps once over what lies beneath each time the trigger value changes (by its own equality): not
/// when first shown, not for the same value again, and a change under reduced motion is consumed without a sweep.
template<typename Trigger>
class Shimmer final : public ShimmerBase
{
public:
    explicit Shimmer(Trigger trigger, QWidget *parent = nullptr)
        : ShimmerBase(parent)
        , m_trigger(std::move(trigger))
    {
        refresh();
    }

    const Trigger &trigger() const { return m_trigger; }
    void setTrigger(Trigger trigger)
    {
        m_trigger = std::move(trigger);
        refresh();
    }

protected:
    void updateView(ShimmerView &view, bool made) override
    {
        if (made) {
            m_last = m_trigger;
        }
        if (m_last && *m_last == m_trigger) {
            return;
        }
        m_last = m_trigger;
        view.sweep();
    }

private:
    Trigger m_trigger;
    std::optional<Trigger> m_last;
};

/// The state of a task as a small round symbol.
struct StateFace {
    struct Found {
        std::int64_t count = 0;
        bool operator==(const Found &) const = default;
    };
    struct Waiting {
        bool operator==(const Waiting &) const = default;
    };
    struct Working {
        bool operator==(const Working &) const = default;
    };
    struct Done {
        bool operator==(const Done &) const = default;
    };
    struct NeedsAction {
        bool operator==(const NeedsAction &) const = default;
    };
    struct Off {
        bool operator==(const Off &) const = default;
    };

    std::variant<Found, Waiting, Working, Done, NeedsAction, Off> value = Waiting{};

    static StateFace found(std::int64_t count) { return {Found{count}}; }
    static StateFace waiting() { return {Waiting{}}; }
    static StateFace working() { return {Working{}}; }
    static StateFace done() { return {Done{}}; }
    static StateFace needsAction() { return {NeedsAction{}}; }
    static StateFace off() { return {Off{}}; }

    /// The case name: "found", "waiting", "working", "done", "needsAction" or "off".
    std::string_view name() const;
    bool isDone() const { return std::holds_alternative<Done>(value); }

    bool operator==(const StateFace &) const = default;
};

/// The numbers a state symbol of side `size` draws with.
namespace StateSymbolMetrics
{
/// The line width: a twelfth of the side, at least 1.5.
double lineWidth(double size);
/// The ring's dash (and gap) length: ten of each around a circle of diameter side - line.
double dashLength(double side, double line);
/// The count's font size: half the side up to 9 (negative counts too), 0.4 of it from 10 on.
double foundFontSize(std::int64_t count, double size);
} // namespace StateSymbolMetrics

/// The turning dashed ring of the working face: one clockwise turn every 2.4 s, stopping for good `turnsFor`
/// seconds after it first started.
class TurningRing final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TurningRing)

public:
    TurningRing(QColor color, double line, double turnsFor, bool reduceMotion, QWidget *parent = nullptr);
    ~TurningRing() override;

    /// The turn: 2.4 s at constant speed, repeated.
    static Loop rotation();

    /// Takes new colour, line and motion reading; `turnsFor` is read only when made.
    void apply(QColor color, double line, bool reduceMotion);
    LoopLayerView *loopView() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    LoopLayerView *m_view;
    QColor m_color;
    double m_line;
};

/// A small round symbol showing a task's `StateFace`; face changes cross-fade (0.18 s ease-out, 0.15 s ease-in-out
/// under reduced motion), the working face turns a ring and a change into done draws the check once.
class StateSymbol final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StateSymbol)

public:
    StateSymbol(StateFace face, double size, double turnsFor, QWidget *parent = nullptr);
    ~StateSymbol() override;

    const StateFace &face() const { return m_face; }
    void setFace(StateFace face);
    /// True while the done face is to draw its check with motion.
    bool drawDone() const { return m_drawDone; }
    /// The ring of the working face, the check of a done face drawn with motion; none otherwise.
    TurningRing *ring() const { return m_ring; }
    CheckDraw *check() const { return m_check; }
    /// The cross-fade under way; none at rest.
    MotionAnimation *faceFade() const { return runningOrNull(m_fade); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void paintFace(QPainter &painter, const StateFace &face) const;

    StateFace m_face;
    std::optional<StateFace> m_previous;
    double m_size;
    double m_turnsFor;
    bool m_drawDone = false;
    QPointer<TurningRing> m_ring;
    QPointer<CheckDraw> m_check;
    QPointer<MotionAnimation> m_fade;
};

} // namespace gantrix
