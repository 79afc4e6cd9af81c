// What the motion tests share: animations that really run on the offscreen platform, read at chosen times.
#pragma once

#include <QAbstractAnimation>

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

} // namespace MotionTestSupport
