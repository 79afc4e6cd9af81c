// Renders a widget into a PNG file for looking at it in review; closes a window as the desktop does.
#include "testsupport/WidgetTesting.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace testsupport
{

bool grabToPng(QWidget &widget, const std::filesystem::path &path)
{
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    widget.ensurePolished();
    widget.adjustSize();
    return widget.grab().save(QString::fromStdString(path.string()), "PNG");
}

bool closeAsTheDesktop(QWidget &window)
{
    QCloseEvent event;
    // sendEvent would mark it the program's own; the window system's events are delivered as they stand
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(&window, &event);
    return event.isAccepted();
}

} // namespace testsupport
