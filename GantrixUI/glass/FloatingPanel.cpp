// FloatingPanel, the frameless window a panel (the tray's, the picker) shows itself in.
#include "GantrixUI/glass/FloatingPanel.h"

#include <utility>

#include <QCloseEvent>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/SurfaceHide.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/DrawnFirstFrame.h"
#include "Platform/TaskbarHint.h"
#include "Platform/WindowSystem.h"

namespace gantrix
{

FloatingPanel::FloatingPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    GlassSurface::prepare(this);
    setFocusPolicy(Qt::StrongFocus);
    // told from now on: a quit's closes are answered at once
    SurfaceHide::quitting();
}

FloatingPanel::~FloatingPanel() = default;

void FloatingPanel::afterNextFrame(std::function<void()> then)
{
    m_afterFrame.push_back(std::move(then));
}

bool FloatingPanel::event(QEvent *event)
{
    if (event->type() == QEvent::Paint && !m_afterFrame.empty() && !DrawnFirstFrame::drawing()) {
        // the panel paints before its children, and the frame reaches the screen once all have painted (a drawing
        // made before the window maps is no frame)
        QTimer::singleShot(0, this, [waiting = std::exchange(m_afterFrame, {})] {
            for (const std::function<void()> &then : waiting) {
                then();
            }
        });
    } else if (event->type() == QEvent::WindowDeactivate) {
        Q_EMIT resignedKey();
    } else if (event->type() == QEvent::Show) {
        // sent before each mapping: the state goes when the window is hidden
        platform::TaskbarHint::skip(windowHandle());
    } else if (event->type() == QEvent::Hide) {
        // the program idles long between panels
        QTimer::singleShot(0, this, [this] {
            if (!isVisible() && testAttribute(Qt::WA_WState_Created)) {
                destroy();
                Look::releaseCachedImages();
            }
        });
    }
    return QWidget::event(event);
}

void FloatingPanel::setVisible(bool visible)
{
    if (visible) {
        // shown again before a hide went through: it stays
        SurfaceHide::cancel(this);
    } else if (!m_framesDone && platform::WindowSystem::wayland()) {
        // Qt 6.4's Wayland client hears a frame answered on a thread of its own, and hiding destroys the surface
        // with any frame still out (and the panel gives its native window back right after): the panel goes once
        // its frames are done
        SurfaceHide::whenFramesDone(this, [self = QPointer<FloatingPanel>(this)] {
            if (self != nullptr) {
                self->m_framesDone = true;
                self->hide();
                self->m_framesDone = false;
            }
        });
        return;
    }
    QWidget::setVisible(visible);
}

void FloatingPanel::closeEvent(QCloseEvent *event)
{
    // Only the desktop (a compositor's close, which Wayland delivers as the toolkit's own) and a quit close a panel's
    // window. Under Wayland an accepted close destroys the native window at once, frames out or not: the panel hides
    // itself instead, once the event loop is back (the close may come while the toolkit waits inside a paint). A
    // quit is asked again once its windows are gone, and that close is accepted.
    if (!platform::WindowSystem::wayland() || SurfaceHide::quitting()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    QTimer::singleShot(0, this, [this] {
        hide();
    });
}

} // namespace gantrix
