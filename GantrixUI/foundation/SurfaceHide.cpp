// Hiding a window once its surface's frames are answered.
#include "GantrixUI/foundation/SurfaceHide.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <qpa/qplatformwindow.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "Platform/WindowSystem.h"

namespace gantrix::SurfaceHide
{

namespace
{

// Qt 6.4's Wayland client takes the compositor's answer to a frame on a thread of its own, while hiding a window
// destroys its surface, and a frame still out with it, on this one, neither guarding against the other: a frame
// answered as its window hides is destroyed twice and ends the program.
//
// The window draws nothing more once the wait begins, so no frame goes out after that; what is out is answered, and
// the toolkit then gives the surface an update. That update may still be one asked for an earlier frame's answer,
// handed over only after a later frame went out: it is answered by asking again, and the update given for that ask
// comes with no frame out (asked while one is, it comes only once that one is answered). A surface whose frame went
// unanswered for long is told it is no longer exposed, and its update waits: its exposure again, which comes with the
// answer, is asked past in the same way.
class Waiter final : public QObject
{
public:
    static constexpr const char *name = "gantrixSurfaceHide";

    Waiter(QWidget *window, QWindow *surface, std::function<void()> hide)
        : QObject(window)
        , m_window(window)
        , m_surface(surface)
        , m_hide(std::move(hide))
        , m_unexposed(!surface->isExposed())
    {
        setObjectName(QLatin1StringView(name));
        window->setUpdatesEnabled(false);
        // installed last, it sees the surface's events before the window's own paint does
        surface->installEventFilter(this);
        ask();
    }

    /// Stops waiting, without hiding.
    void drop()
    {
        setObjectName(QString());
        if (m_surface != nullptr) {
            m_surface->removeEventFilter(this);
        }
        if (m_window != nullptr) {
            m_window->setUpdatesEnabled(true);
        }
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_surface || objectName().isEmpty()) {
            return false;
        }
        // an update is this wait's own: nothing is drawn for it
        if (event->type() == QEvent::UpdateRequest) {
            if (m_askedAgain) {
                hide();
            } else {
                m_askedAgain = true;
                ask();
            }
            return true;
        }
        if (event->type() == QEvent::Expose) {
            if (!m_surface->isExposed()) {
                m_unexposed = true;
            } else if (m_unexposed) {
                m_unexposed = false;
                m_askedAgain = true;
                ask();
                return true;
            }
        }
        return false;
    }

private:
    /// Asks for the surface's next update, even when an earlier ask is still held back for an unexposed surface.
    void ask()
    {
        m_surface->requestUpdate();
        if (QPlatformWindow *native = m_surface->handle()) {
            native->requestUpdate();
        }
    }

    void hide()
    {
        const QPointer<QWidget> window = m_window;
        const std::function<void()> hide = std::move(m_hide);
        drop();
        if (window != nullptr && window->isVisible()) {
            hide();
        }
    }

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_surface;
    std::function<void()> m_hide;
    // seen unexposed since the wait began: its next exposure comes with its frame answered
    bool m_unexposed;
    bool m_askedAgain = false;
};

Waiter *waiterOf(const QWidget *window)
{
    return window == nullptr ? nullptr
                             : window->findChild<Waiter *>(QLatin1StringView(Waiter::name), Qt::FindDirectChildrenOnly);
}

// Watches the application's quits. While Qt handles a quit it asks every shown window to close, and cancels the quit
// when one refuses. Under X11 the closes are accepted at once. Under Wayland a surface may go only once its frames
// are answered: the first quit lets each window close as at any other time (it hides once its frames are done), which
// cancels that quit; once no window shows the quit is asked again and its closes are accepted at once. A window
// still waiting for its frames after a short bound is never closed: the event loop ends with it shown, and the
// program ends without destroying it (`leftDrawing`).
class QuitWatch final : public QObject
{
public:
    static QuitWatch *instance()
    {
        QCoreApplication *application = QCoreApplication::instance();
        static QPointer<QuitWatch> watch;
        if (watch == nullptr && application != nullptr) {
            watch = new QuitWatch(application);
            application->installEventFilter(watch);
        }
        return watch;
    }

    bool quitting() const { return m_quitting; }
    bool leftDrawing() const { return m_leftDrawing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            quitAsked();
        } else if (m_draining && event->type() == QEvent::Hide && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            lookSoon();
        }
        return false;
    }

private:
    explicit QuitWatch(QObject *parent)
        : QObject(parent)
    {
        m_bound.setSingleShot(true);
        m_bound.setInterval(drainBound);
        m_bound.callOnTimeout(this, &QuitWatch::quitNow);
    }

    void quitAsked()
    {
        if (m_draining) {
            // asked again while the windows go: they are waited for as well
            return;
        }
        if (!m_askedAgain && platform::WindowSystem::wayland() && anyShown()) {
            m_draining = true;
            m_bound.start();
            // the windows are asked to close once this filter returns
            lookSoon();
            return;
        }
        // the windows are asked while the quit is handled; a quit they refused leaves the flag down again
        m_quitting = true;
        QTimer::singleShot(0, this, [this] {
            m_quitting = false;
            m_askedAgain = false;
        });
    }

    void lookSoon()
    {
        QTimer::singleShot(0, this, [this] {
            if (m_draining && !anyShown()) {
                quitNow();
            }
        });
    }

    void quitNow()
    {
        if (!m_draining) {
            return;
        }
        m_draining = false;
        m_bound.stop();
        if (anyWaiting()) {
            // its frames are still out: a close now would destroy its surface under their answers
            m_leftDrawing = true;
            QCoreApplication::exit(0);
            return;
        }
        m_askedAgain = true;
        QCoreApplication::quit();
    }

    static bool anyShown()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](const QWidget *window) {
            return window->isVisible() && window->windowHandle() != nullptr
                && window->windowHandle()->handle() != nullptr;
        });
    }

    static bool anyWaiting()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](const QWidget *window) {
            return window->isVisible() && waiterOf(window) != nullptr;
        });
    }

    // how long a quit waits for the windows' frames: a compositor that stopped answering holds it no longer (a
    // loaded machine answers a window's last frames in a few hundred milliseconds)
    static constexpr std::chrono::milliseconds drainBound{600};

    QTimer m_bound;
    bool m_quitting = false;
    bool m_draining = false;
    bool m_askedAgain = false;
    bool m_leftDrawing = false;
};

} // namespace

void whenFramesDone(QWidget *window, std::function<void()> hide)
{
    if (window == nullptr || !window->isVisible()) {
        return;
    }
    if (!hide) {
        hide = [window = QPointer<QWidget>(window)] {
            if (window != nullptr) {
                window->hide();
            }
        };
    }
    QWindow *surface = window->windowHandle();
    if (quitting()) {
        // a window still shown is asked to close again, and again
        cancel(window);
        hide();
        return;
    }
    if (waiterOf(window) != nullptr) {
        return;
    }
    if (surface == nullptr || surface->handle() == nullptr) {
        hide();
        return;
    }
    new Waiter(window, surface, std::move(hide));
}

bool waiting(const QWidget *window)
{
    return waiterOf(window) != nullptr;
}

bool waitingWithin(const QWidget *widget)
{
    return widget != nullptr
        && (waiterOf(widget) != nullptr || !widget->findChildren<Waiter *>(QLatin1StringView(Waiter::name)).isEmpty());
}

void deleteWhenDone(QWidget *widget)
{
    if (widget == nullptr) {
        return;
    }
    if (!waitingWithin(widget)) {
        widget->deleteLater();
        return;
    }
    // about a frame of a common output: the answers the windows wait for come as often
    QTimer::singleShot(std::chrono::milliseconds(16), widget, [widget] {
        deleteWhenDone(widget);
    });
}

void cancel(QWidget *window)
{
    if (Waiter *waiter = waiterOf(window)) {
        waiter->drop();
    }
}

bool quitting()
{
    const QuitWatch *watch = QuitWatch::instance();
    return watch != nullptr && watch->quitting();
}

bool leftDrawing()
{
    const QuitWatch *watch = QuitWatch::instance();
    return watch != nullptr && watch->leftDrawing();
}

} // namespace gantrix::SurfaceHide
