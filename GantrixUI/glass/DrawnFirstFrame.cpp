// Every window's first mapped frame is its drawn picture: the picture is the window's background before it maps.
#include "GantrixUI/glass/DrawnFirstFrame.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

#include "Platform/FirstFrame.h"
#include "Platform/QuitSignals.h"

namespace gantrix::DrawnFirstFrame
{

namespace
{

/// Windows of every kind but tool tips, which show and go many times a minute and are small and plain.
bool wants(const QWidget *widget)
{
    return widget->isWindow() && widget->windowType() != Qt::ToolTip && widget->windowHandle() != nullptr
        && !widget->testAttribute(Qt::WA_DontShowOnScreen);
}

class Watcher final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Resize) || !watched->isWidgetType()) {
            return false;
        }
        auto *widget = static_cast<QWidget *>(watched);
        if (!wants(widget)) {
            return false;
        }
        if (type == QEvent::Show) {
            // sent after the window is made and laid out, before it maps
            prepare(widget);
        } else if (widget->isVisible()) {
            // a new size before the window appears is drawn anew; once it is on screen the program draws it, and
            // an old picture would only be tiled
            if (widget->windowHandle()->isExposed()) {
                platform::FirstFrame::clear(widget->windowHandle());
            } else {
                prepare(widget);
            }
        }
        return false;
    }
};

bool &drawingNow()
{
    static bool now = false;
    return now;
}

} // namespace

bool drawing()
{
    return drawingNow();
}

void prepare(QWidget *window)
{
    // a window the coming quit closes needs no picture: drawing one would only hold that quit back
    if (!platform::FirstFrame::wanted() || window == nullptr || window->windowHandle() == nullptr
        || window->size().isEmpty() || platform::QuitSignals::pending()) {
        return;
    }
    // the same drawing the window's first frame shows: background, glass and every child
    drawingNow() = true;
    const QImage picture = window->grab().toImage();
    drawingNow() = false;
    platform::FirstFrame::show(window->windowHandle(), picture);
}

void install()
{
    static Watcher *const watcher = [] {
        auto *made = new Watcher(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    (void)watcher;
}

} // namespace gantrix::DrawnFirstFrame
