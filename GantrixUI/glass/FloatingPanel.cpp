// FloatingPanel, the frameless window a panel (the tray's, the picker) shows itself in.
#include "GantrixUI/glass/FloatingPanel.h"

#include <utility>

#include <QEvent>
#include <QTimer>

#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/DrawnFirstFrame.h"
#include "Platform/TaskbarHint.h"

namespace gantrix
{

FloatingPanel::FloatingPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    GlassSurface::prepare(this);
    setFocusPolicy(Qt::StrongFocus);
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

} // namespace gantrix
