// FramesDoneDialog: a dialog that under Wayland hides, and goes, only once no frame of its surface is out.
#pragma once

#include <chrono>
#include <utility>

#include <QEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindow>

#include "GantrixUI/foundation/SurfaceHide.h"
#include "Platform/WindowSystem.h"

namespace gantrix
{

/// A `Dialog` (QDialog or one of its kinds) whose every hide, by a key, a button or the compositor's close, waits for
/// its surface's frames under Wayland (see SurfaceHide), and whose deletion waits for its own surface and those of
/// the windows it holds: Qt 6.4's Wayland client ends the program when a surface goes while a frame of it is
/// answered. Its answer comes at once, as the plain dialog's. Elsewhere it is the plain dialog.
template<class Dialog>
class FramesDoneDialog : public Dialog
{
public:
    using Dialog::Dialog;

    void setVisible(bool visible) override
    {
        if (visible) {
            // shown again before a hide went through: it stays
            SurfaceHide::cancel(this);
            Dialog::setVisible(true);
            if (QWindow *surface = this->windowHandle()) {
                surface->installEventFilter(this);
            }
            return;
        }
        if (!m_framesDone && holdsHide()) {
            // it stays shown meanwhile, and a close from the compositor is refused
            SurfaceHide::whenFramesDone(this, [self = QPointer<FramesDoneDialog>(this)] {
                if (self != nullptr) {
                    self->m_framesDone = true;
                    self->hide();
                    self->m_framesDone = false;
                    if (std::exchange(self->m_deleteWhenHidden, false)) {
                        self->deleteLater();
                    }
                }
            });
            return;
        }
        Dialog::setVisible(false);
    }

    void done(int result) override
    {
        const QScopedValueRollback answering(m_answering, true);
        Dialog::done(result);
    }

protected:
    bool event(QEvent *event) override
    {
        // deleted as it hides (on close, or once answered): the deletion waits until no surface it holds waits
        if (event->type() == QEvent::DeferredDelete && SurfaceHide::waitingWithin(this)) {
            QTimer::singleShot(retry, this, [this] {
                this->deleteLater();
            });
            return true;
        }
        return Dialog::event(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An answer closes the dialog's native window, and an accepted close of it takes its surface at once: that
        // close is refused and the dialog hides instead, once its frames are done, and then goes if it goes on close.
        // The compositor's close comes as the dialog's own close event, which a dialog waiting to hide refuses.
        if (watched == this->windowHandle() && event->type() == QEvent::Close && m_answering && holdsHide()) {
            m_deleteWhenHidden = this->testAttribute(Qt::WA_DeleteOnClose);
            this->hide();
            return true;
        }
        return Dialog::eventFilter(watched, event);
    }

private:
    // about a frame of a common output: the answers the surfaces wait for come as often
    static constexpr std::chrono::milliseconds retry{16};

    bool holdsHide() const
    {
        return this->isVisible() && platform::WindowSystem::wayland() && !SurfaceHide::quitting();
    }

    bool m_framesDone = false;
    bool m_answering = false;
    bool m_deleteWhenHidden = false;
};

} // namespace gantrix
