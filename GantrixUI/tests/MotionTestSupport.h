// What the motion tests share: animations that really run on the offscreen platform, read at chosen times.
#pragma once

#include <QAbstractAnimation>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include "GantrixUI/motion/Motion.h"

namespace MotionTestSupport
{

/// Lets animations run (instead of jumping to their end) while it lives.
struct LiveMotion {
    LiveMotion() { gantrix::Motion::setStillOverride(false); }
    ~LiveMotion() { gantrix::Motion::setStillOverride(std::nullopt); }
    LiveMotion(const LiveMotion &) = delete;
    LiveMotion &operator=(const LiveMotion &) = delete;
};

/// Moves a running animation to `seconds` after its start.
inline void at(QAbstractAnimation *animation, double seconds)
{
    animation->setCurrentTime(static_cast<int>(seconds * 1000 + 0.5));
}

/// A page with a gradient, so that a strip showing the wrong part of what lies under it, or over a frame painted
/// under it, is seen.
class Shaded final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient shade(0, 0, width(), height());
        shade.setColorAt(0, QColor(20, 90, 200));
        shade.setColorAt(1, QColor(240, 220, 40));
        painter.fillRect(rect(), shade);
    }
};

} // namespace MotionTestSupport
