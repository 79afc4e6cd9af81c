// The widget's application object: activations told as the desktop made them.
#include "BrantleWidget/WidgetApplication.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "BrantleWidget/WidgetAccess.h"
#include "Platform/WindowSystem.h"

namespace brantle
{

WidgetApplication::WidgetApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool WidgetApplication::notify(QObject *receiver, QEvent *event)
{
    const bool activation = event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
    // assistive technology hears the window system's own events (spontaneous ones) alone
    if (!activation || !event->spontaneous() || receiver == nullptr || !receiver->isWidgetType()) {
        return QApplication::notify(receiver, event);
    }
    auto *window = static_cast<QWidget *>(receiver);
    const bool activated = event->type() == QEvent::WindowActivate;
    const bool told = window == m_toldActive;
    if (!WidgetAccess::desktopMade(activated, platform::WindowSystem::holdsKeys(window->windowHandle()), told)) {
        // the window's widgets still hear of it, as the toolkit's own event
        QEvent quiet(event->type());
        return QApplication::notify(receiver, &quiet);
    }
    m_toldActive = activated ? window : nullptr;
    return QApplication::notify(receiver, event);
}

} // namespace brantle
