// Activation tokens for this process's own windows and for the programs it starts for the user.
#include "Platform/ActivationToken.h"

#include <charconv>
#include <string>
#include <utility>

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include "Platform/Launcher.h"
#include "Platform/WaylandSeat.h"
#include "Platform/WindowSystem.h"
#include "Platform/X11Atom.h"

namespace platform::ActivationToken
{
namespace
{

/// A token waiting for its window to be on screen; lives as the window's child until it is used or the window
/// hides again.
class PendingActivation final : public QObject
{
public:
    PendingActivation(QWindow *window, std::string token)
        : QObject(window)
        , m_window(window)
        , m_token(std::move(token))
    {
        window->installEventFilter(this);
    }

    void replace(std::string token) { m_token = std::move(token); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed() && !m_used) {
            m_used = true;
            // after the window has drawn its first frame for this expose, so the compositor has mapped it
            QTimer::singleShot(0, this, [this] {
                if (m_window != nullptr && m_window->isVisible()) {
                    WaylandSeat::activate(m_window, m_token);
                }
                deleteLater();
            });
        } else if (watched == m_window && event->type() == QEvent::Hide && !m_used) {
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWindow> m_window;
    std::string m_token;
    bool m_used = false;
};

/// A token held for a window shown just now, used once to take the keyboard back from a program whose window came
/// over it; lives as the window's child until used, timed out, or the window hides or hands the keyboard to another
/// window of this process.
class FrontKeeper final : public QObject
{
public:
    FrontKeeper(QWindow *window, std::chrono::milliseconds within)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
        connect(window, &QWindow::activeChanged, this, &FrontKeeper::activeChanged);
        connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible) {
                deleteLater();
            }
        });
        QTimer::singleShot(within, this, [this] {
            deleteLater();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed() && !m_mapped) {
            m_mapped = true;
            // right after the first frame, which maps the window and so gives it the keyboard: asked before Qt
            // hears of the keyboard, a window of another program that comes at once is still too late
            QTimer::singleShot(0, this, &FrontKeeper::ask);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void activeChanged()
    {
        if (m_window == nullptr) {
            return;
        }
        if (m_window->isActive()) {
            // asked again: the compositor keeps only the newest token, and Qt asks for its own as a window comes
            ask();
            return;
        }
        if (m_token.empty()) {
            return;
        }
        // the keyboard went to another program's window; to one of this program's, the user went there
        if (QGuiApplication::focusWindow() == nullptr) {
            WaylandSeat::activate(m_window, m_token);
        }
        m_token.clear();
        deleteLater();
    }

    // a token is granted only to the window that has the keyboard: one asked too late leaves the last in place
    void ask()
    {
        if (m_window == nullptr || !m_window->isVisible()) {
            return;
        }
        std::string token = WaylandSeat::requestToken(m_window);
        if (!token.empty()) {
            m_token = std::move(token);
        }
    }

    QPointer<QWindow> m_window;
    bool m_mapped = false;
    std::string m_token;
};

void bringForwardOnWayland(QWindow *window, std::string token)
{
    if (token.empty()) {
        return;
    }
    if (window->isExposed()) {
        WaylandSeat::activate(window, token);
        return;
    }
    for (QObject *child : window->children()) {
        if (auto *pending = dynamic_cast<PendingActivation *>(child)) {
            // the latest click wins; an older token is of no more use
            pending->replace(std::move(token));
            return;
        }
    }
    new PendingActivation(window, std::move(token));
}

void bringForwardOnX11(QWindow *window, const std::string &startupId)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || startupId.empty()) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_change_property(connection,
        XCB_PROP_MODE_REPLACE,
        id,
        X11::atom(connection, "_NET_STARTUP_ID"),
        X11::atom(connection, "UTF8_STRING"),
        8,
        static_cast<std::uint32_t>(startupId.size()),
        startupId.data());
    // Qt asks with the time of the last event this process saw, which a window manager that prevents focus
    // stealing refuses when the user has typed elsewhere since; the click's own time is what it accepts
    if (const std::optional<std::uint32_t> stamp = startupTime(startupId)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = X11::atom(connection, "_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 1; // from an application
        message.data.data32[1] = *stamp;
        message.data.data32[2] = 0;
        xcb_send_event(connection,
            0,
            root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char *>(&message));
    }
    xcb_flush(connection);
}

} // namespace

void bringForward(QWindow *window, const Activation &activation)
{
    if (window == nullptr || !window->isVisible() || qGuiApp == nullptr) {
        return;
    }
    if (WindowSystem::wayland()) {
        const std::string token = Activation::checked(activation.token);
        bringForwardOnWayland(window, token.empty() ? Activation::checked(activation.startupId) : token);
        return;
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        bringForwardOnX11(window, Activation::checked(activation.startupId));
    }
}

void keepInFront(QWindow *window, std::chrono::milliseconds within)
{
    if (window == nullptr || qGuiApp == nullptr || !WaylandSeat::tokensOutliveFocus()) {
        return;
    }
    new FrontKeeper(window, within);
}

std::optional<std::uint32_t> startupTime(std::string_view startupId)
{
    constexpr std::string_view marker = "_TIME";
    const std::size_t at = startupId.rfind(marker);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view digits = startupId.substr(at + marker.size());
    std::uint32_t stamp = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), stamp);
    // a stamp of 0 is the protocol's "no time"
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || stamp == 0) {
        return std::nullopt;
    }
    return stamp;
}

std::string fresh(QWindow *window)
{
    return WaylandSeat::requestToken(window);
}

} // namespace platform::ActivationToken
