// Helpers for animated parts: the running animation or none, and dropping a part safely.
#pragma once

#include <QAbstractAnimation>
#include <QPointer>
#include <QWidget>

namespace gantrix
{

/// The animation while it runs (or waits paused); none once it has stopped, even before it is deleted.
template<typename A>
A *runningOrNull(const QPointer<A> &animation)
{
    return animation && animation->state() != QAbstractAnimation::Stopped ? animation.data() : nullptr;
}

/// Hides a part and deletes it once control is back in the event loop: the environment's change notice may still
/// be on its way to it.
template<typename W>
void dropPart(QPointer<W> &part)
{
    if (part) {
        part->hide();
        part->deleteLater();
    }
    part = nullptr;
}

} // namespace gantrix
