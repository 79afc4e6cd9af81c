// LoopLayerView: a click-through view running one repeating animation while visible.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "GantrixKit/MotionSpec.h"
#include "GantrixUI/foundation/Tokens.h"

class QTimer;
class QVariantAnimation;

namespace platform
{
class StripSurface;
}

namespace gantrix
{

/// One endlessly repeating animation: a pass of `duration` seconds along `curve` from 0 to 1, played back again
/// from 1 to 0 when it autoreverses.
struct Loop {
    double duration = 1;
    MotionSpec::Curve curve = MotionSpec::Curve::easeInOut();
    bool autoreverses = false;

    /// The value after `seconds` of playing.
    double value(double seconds) const;

    bool operator==(const Loop &) const = default;
};

/// A click-through view that carries one repeating animation and runs it only while it can be seen: shown itself, in
/// a window that is shown, not minimised and exposed, with reduced motion off and before its optional time limit. It
/// redraws its content for the appearance and the window's pixel scale, never per frame.
class LoopLayerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopLayerView)

public:
    /// Rebuilds what the view draws for its current size, appearance and scale.
    using Draw = std::function<void(LoopLayerView &)>;
    /// Paints the view; `value` is the loop's current value, none while it rests (stopped, or drawn still).
    using Paint = std::function<void(QPainter &, const LoopLayerView &, std::optional<double> value)>;

    LoopLayerView(std::optional<Loop> loop, bool reduceMotion, QWidget *parent = nullptr);
    ~LoopLayerView() override;

    /// The animation; writing it clears the expiry and restarts it when it may run.
    const std::optional<Loop> &loop() const { return m_loop; }
    void setLoop(std::optional<Loop> loop);
    /// Seconds after its first start after which the loop stops for good; read at the next start.
    std::optional<double> stopsAfter() const { return m_stopsAfter; }
    void setStopsAfter(std::optional<double> seconds) { m_stopsAfter = seconds; }
    /// How far the loop moves its picture in one pass, in points. Given, the loop is drawn once per device pixel of
    /// that travel, at evenly spaced moments, instead of at every display frame, and nothing runs in between: a slow
    /// march looks the same and costs its window a fraction of the frames. Read at the next start.
    std::optional<double> travel() const { return m_travel; }
    void setTravel(std::optional<double> points);
    /// The caller's reduced-motion reading; while true nothing runs. Writing the same value does nothing.
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    /// Stores the content builder and redraws at once.
    void setDraw(Draw draw);
    /// Stores the painter of the content.
    void setPaint(Paint paint);

    /// True while the animation is on.
    bool isRunning() const { return m_running; }
    /// True once the time limit has passed (until the loop is written again).
    bool isExpired() const { return m_expired; }
    /// The loop's value now; none while it rests or is drawn still.
    std::optional<double> value() const;
    /// The pixel scale of its window, 2 without one.
    double contentsScale() const;
    /// The appearance it draws in.
    ColorScheme scheme() const;
    /// How many times the content was rebuilt.
    int redraws() const { return m_redraws; }
    /// How many frames went straight to the window system, the toolkit painting nothing for them.
    long long framesShownDirectly() const { return m_shownDirectly; }

    /// Starts or stops the loop for the current conditions; `restart` drops a running loop and its time limit first.
    void reevaluate(bool restart);
    /// Rebuilds the content.
    void redraw();
    /// Paints again with a painter whose look changed (a colour, a clip), forgetting the frames drawn so far.
    void repaintContent();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool mayRun() const;
    void watchWindow();
    void scheduleReevaluation();
    void expire();
    void startDriver();
    void stopDriver();
    void step();
    /// Shows the frame of now straight through the window system; false when the window is to paint it.
    bool showDirectly(bool alone);
    /// True when the view is painted straight into its window: no effect on it or a parent, and nothing of its
    /// window stacked over it. A frame shown outside the window's painting would lie over such things.
    bool standsBare() const;
    /// Gives the frames back to the window's own painting; `repaintFirst` paints the view before a strip laid over it
    /// goes, so that no frame is missing.
    void dropStrip(bool repaintFirst = true);
    /// True when `painter` paints its window's own backing store, not a grab or a render elsewhere.
    bool paintsOwnStore(const QPainter &painter);
    /// The seconds between two frames of a loop with a travel; none for one drawn at every display frame.
    std::optional<double> frameSeconds() const;
    /// The picture of the frame shown now, drawn the first time it is shown; none where frames are not kept.
    const QImage *framePicture();
    /// Keeps what its window drew under the view in the area `painter` paints now, when it paints the window's own
    /// backing store.
    void keepBackdrop(const QPainter &painter, const QRegion &painted);

    std::optional<Loop> m_loop;
    std::optional<double> m_stopsAfter;
    bool m_expired = false;
    QPointer<QTimer> m_deadline;
    bool m_reduceMotion = false;
    Draw m_draw;
    Paint m_paint;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWindow> m_watchedHandle;
    QMetaObject::Connection m_handleHides;
    bool m_running = false;
    QVariantAnimation *m_driver = nullptr;
    std::optional<double> m_travel;
    // a loop with a travel: its timer, its clock and the frame drawn now
    QTimer *m_stepper = nullptr;
    QElapsedTimer m_clock;
    double m_frameSeconds = 0;
    long long m_frame = 0;
    // a loop with a travel comes back to the same few frames: each is drawn once, until the look, size or scale
    // changes
    long long m_framesPerRound = 0;
    std::vector<QImage> m_pictures;
    // what the window draws under a view whose frames are kept, read from its backing store at a full paint: a
    // step then paints the view alone, over that copy, and its window's views below are not painted again
    QImage m_backdrop;
    bool m_steppingAlone = false;
    // steps painted alone since the backdrop was last read: it is read again once a round
    long long m_stepsAlone = 0;
    int m_redraws = 0;
    // a loop with kept frames shows them without the toolkit's painting where the window system lets it: written
    // into the window over its backdrop, or laid over the window in a surface of their own
    std::unique_ptr<platform::StripSurface> m_strip;
    // the window system offered none, or failed: the window paints the frames until the loop starts again
    bool m_stripRefused = false;
    // the frames are laid over the window: it paints what lies under the view and nothing of the view
    bool m_stripLaid = false;
    QPoint m_stripAt;
    long long m_shownDirectly = 0;
};

} // namespace gantrix
