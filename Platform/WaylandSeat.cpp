// What this process learns from the Wayland compositor beside Qt: the keyboard map and activation tokens.
#include "Platform/WaylandSeat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <qpa/qplatformnativeinterface.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include "Platform/Launcher.h"
#include "Platform/WindowSystem.h"

namespace platform::WaylandSeat
{
namespace
{

// The activation protocol's two interfaces (xdg-activation-v1), as its XML describes them; no header ships them.
extern const wl_interface activationTokenInterface;

const wl_interface *activationTypes[] = {
    nullptr,
    nullptr,
    &activationTokenInterface,
    nullptr,
    &wl_surface_interface,
    &wl_seat_interface,
    &wl_surface_interface,
};

const wl_message activationRequests[] = {
    {"destroy", "", activationTypes + 0},
    {"get_activation_token", "n", activationTypes + 2},
    {"activate", "so", activationTypes + 3},
};

const wl_interface activationInterface = {"xdg_activation_v1", 1, 3, activationRequests, 0, nullptr};

const wl_message tokenRequests[] = {
    {"set_serial", "uo", activationTypes + 5},
    {"set_app_id", "s", activationTypes + 0},
    {"set_surface", "o", activationTypes + 6},
    {"commit", "", activationTypes + 0},
    {"destroy", "", activationTypes + 0},
};

const wl_message tokenEvents[] = {
    {"done", "s", activationTypes + 0},
};

const wl_interface activationTokenInterface = {"xdg_activation_token_v1", 1, 5, tokenRequests, 1, tokenEvents};

namespace Opcode
{
constexpr std::uint32_t getActivationToken = 1;
constexpr std::uint32_t activate = 2;
constexpr std::uint32_t setSerial = 0;
constexpr std::uint32_t setSurface = 2;
constexpr std::uint32_t commit = 3;
constexpr std::uint32_t destroyToken = 4;
} // namespace Opcode

// the highest seat version whose keyboard and pointer events all have handlers below
constexpr std::uint32_t seatVersion = 5;
// an answer comes within one round trip from every compositor we know; a few more for a busy one
constexpr int tokenRoundTrips = 3;
// what KWin gives instead of a token to a surface that does not have the keyboard
constexpr std::string_view refusedToken = "not-granted-";

struct Session {
    wl_display *display = nullptr;
    wl_event_queue *queue = nullptr;
    wl_registry *registry = nullptr;
    wl_proxy *activation = nullptr;
    wl_seat *seat = nullptr;
    wl_keyboard *keyboard = nullptr;
    wl_pointer *pointer = nullptr;
    std::optional<std::string> keymap;
    std::uint32_t serial = 0;
    // the compositor draws window decorations itself (xdg-decoration)
    bool serverDecorations = false;
    // the compositor is KWin: it offers every client its global-menu interface, which no other compositor has
    bool kwin = false;
    // the globals were all announced
    bool listed = false;
    // the roundtrips for the seat's devices and keymap were made
    bool complete = false;
};

QPlatformNativeInterface *nativeInterface()
{
    if (qGuiApp == nullptr || !WindowSystem::wayland()) {
        return nullptr;
    }
    return QGuiApplication::platformNativeInterface();
}

// ---- keyboard: the first keymap, and the serial of each press ----

void keymapEvent(void *data, wl_keyboard *, std::uint32_t format, std::int32_t fd, std::uint32_t size)
{
    auto *session = static_cast<Session *>(data);
    // The first map is the seat's own. A tool that types with a keymap of its own makes the compositor announce
    // that one while it types: keeping it would make the tool's keys look like the user's.
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && !session->keymap && size > 0) {
        void *mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            const auto *text = static_cast<const char *>(mapped);
            session->keymap = std::string(text, ::strnlen(text, size));
            ::munmap(mapped, size);
        }
    }
    ::close(fd);
}

void keyboardEnter(void *, wl_keyboard *, std::uint32_t, wl_surface *, wl_array *) { }
void keyboardLeave(void *, wl_keyboard *, std::uint32_t, wl_surface *) { }

void keyEvent(void *data, wl_keyboard *, std::uint32_t serial, std::uint32_t, std::uint32_t, std::uint32_t state)
{
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
        static_cast<Session *>(data)->serial = serial;
    }
}

void modifiersEvent(void *, wl_keyboard *, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
}
void repeatInfo(void *, wl_keyboard *, std::int32_t, std::int32_t) { }

const wl_keyboard_listener keyboardListener{keymapEvent,
    keyboardEnter,
    keyboardLeave,
    keyEvent,
    modifiersEvent,
    repeatInfo};

// ---- pointer: the serial of each press ----

void pointerEnter(void *, wl_pointer *, std::uint32_t, wl_surface *, wl_fixed_t, wl_fixed_t) { }
void pointerLeave(void *, wl_pointer *, std::uint32_t, wl_surface *) { }
void pointerMotion(void *, wl_pointer *, std::uint32_t, wl_fixed_t, wl_fixed_t) { }

void buttonEvent(void *data, wl_pointer *, std::uint32_t serial, std::uint32_t, std::uint32_t, std::uint32_t state)
{
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
        static_cast<Session *>(data)->serial = serial;
    }
}

void pointerAxis(void *, wl_pointer *, std::uint32_t, std::uint32_t, wl_fixed_t) { }
void pointerFrame(void *, wl_pointer *) { }
void pointerAxisSource(void *, wl_pointer *, std::uint32_t) { }
void pointerAxisStop(void *, wl_pointer *, std::uint32_t, std::uint32_t) { }
void pointerAxisDiscrete(void *, wl_pointer *, std::uint32_t, std::int32_t) { }
void pointerAxisValue120(void *, wl_pointer *, std::uint32_t, std::int32_t) { }

const wl_pointer_listener pointerListener{pointerEnter,
    pointerLeave,
    pointerMotion,
    buttonEvent,
    pointerAxis,
    pointerFrame,
    pointerAxisSource,
    pointerAxisStop,
    pointerAxisDiscrete,
    pointerAxisValue120};

// ---- seat and registry ----

void seatCapabilities(void *data, wl_seat *seat, std::uint32_t capabilities)
{
    auto *session = static_cast<Session *>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && session->keyboard == nullptr) {
        session->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(session->keyboard, &keyboardListener, session);
    }
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && session->pointer == nullptr) {
        session->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(session->pointer, &pointerListener, session);
    }
}

void seatName(void *, wl_seat *, const char *) { }

const wl_seat_listener seatListener{seatCapabilities, seatName};

void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t version)
{
    auto *session = static_cast<Session *>(data);
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) {
        session->serverDecorations = true;
    } else if (std::strcmp(interface, "org_kde_kwin_appmenu_manager") == 0) {
        session->kwin = true;
    } else if (std::strcmp(interface, activationInterface.name) == 0 && session->activation == nullptr) {
        session->activation = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &activationInterface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && session->seat == nullptr) {
        // the first seat is the one Qt takes its keys from too
        session->seat = static_cast<wl_seat *>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, seatVersion)));
        wl_seat_add_listener(session->seat, &seatListener, session);
    }
}

void globalRemove(void *, wl_registry *, std::uint32_t) { }

const wl_registry_listener registryListener{global, globalRemove};

void listed(void *data, wl_callback *callback, std::uint32_t)
{
    static_cast<Session *>(data)->listed = true;
    wl_callback_destroy(callback);
}

const wl_callback_listener listedListener{listed};

// The session of this process, its globals asked for (not waited for) on first use; none off Wayland. It lives as
// long as the process.
Session *started()
{
    static Session *made = []() -> Session * {
        QPlatformNativeInterface *native = nativeInterface();
        auto *display =
            native != nullptr ? static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display")) : nullptr;
        if (display == nullptr) {
            return nullptr;
        }
        auto *session = new Session;
        session->display = display;
        session->queue = wl_display_create_queue(display);
        auto *wrapped = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapped), session->queue);
        session->registry = wl_display_get_registry(wrapped);
        wl_callback_add_listener(wl_display_sync(wrapped), &listedListener, session);
        wl_proxy_wrapper_destroy(wrapped);
        wl_registry_add_listener(session->registry, &registryListener, session);
        wl_display_flush(display);
        return session;
    }();
    return made;
}

// Waits until the compositor announced its globals.
void waitListed(Session *s)
{
    while (!s->listed) {
        if (wl_display_dispatch_queue(s->display, s->queue) < 0) {
            s->listed = true;
        }
    }
}

// The session once its globals were announced; none off Wayland.
Session *listedSession()
{
    Session *s = started();
    if (s != nullptr) {
        waitListed(s);
    }
    return s;
}

// The session with its seat's devices and keymap; none off Wayland.
Session *session()
{
    Session *s = started();
    if (s == nullptr || s->complete) {
        return s;
    }
    s->complete = true;
    waitListed(s);
    // the seat's devices, then the keyboard's map
    for (int i = 0; i < 2; ++i) {
        wl_display_roundtrip_queue(s->display, s->queue);
    }
    // events for the queue keep coming while Qt reads the connection: take them whenever the loop idles
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(qGuiApp->thread())) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qGuiApp, [s] {
            wl_display_dispatch_queue_pending(s->display, s->queue);
        });
    }
    return s;
}

// Before the process's first window: Qt asks its OpenGL buffer integration whether it may draw window decorations
// (loading the GL driver and its compiler, tens of megabytes, and asking the compositor more), even for a frameless
// window, and keeps the answer for every later window. Nothing here draws with OpenGL, so the question is answered
// for it: Qt draws no title bars, the compositor does where it offers to, and the kit elsewhere.
class FirstWindow final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PlatformSurface && qobject_cast<QWindow *>(watched) != nullptr) {
            settle();
        }
        return false;
    }

private:
    void settle()
    {
        qApp->removeEventFilter(this);
        deleteLater();
        Session *s = started();
        if (s == nullptr) {
            return;
        }
        // Qt reads it once, for the first window; the programs this process starts never see it
        qputenv(decorationSwitch, "1");
        QTimer::singleShot(0, qApp, [] {
            qunsetenv(decorationSwitch);
        });
    }

    static constexpr const char *decorationSwitch = "QT_WAYLAND_DISABLE_WINDOWDECORATION";
};

} // namespace

void prepare()
{
    if (started() == nullptr || qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION")) {
        return;
    }
    qApp->installEventFilter(new FirstWindow(qApp));
}

namespace
{

struct TokenAnswer {
    std::string token;
    bool done = false;
};

void tokenDone(void *data, wl_proxy *, const char *token)
{
    auto *answer = static_cast<TokenAnswer *>(data);
    answer->token = token != nullptr ? token : "";
    answer->done = true;
}

struct TokenListener {
    void (*done)(void *, wl_proxy *, const char *);
};

const TokenListener tokenListener{tokenDone};

} // namespace

bool compositorDecorates()
{
    const Session *s = listedSession();
    return s != nullptr && s->serverDecorations;
}

bool tokensOutliveFocus()
{
    const Session *s = listedSession();
    return s != nullptr && s->kwin;
}

std::optional<std::string> keymapText()
{
    Session *s = session();
    if (s == nullptr) {
        return std::nullopt;
    }
    wl_display_dispatch_queue_pending(s->display, s->queue);
    return s->keymap;
}

std::string requestToken(QWindow *window)
{
    Session *s = session();
    if (s == nullptr || s->activation == nullptr || window == nullptr || window->handle() == nullptr) {
        return {};
    }
    // the presses waiting on the queue first, so the serial is the press being handled now
    wl_display_dispatch_queue_pending(s->display, s->queue);
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *surface = static_cast<wl_surface *>(native->nativeResourceForWindow("surface", window));
    // the press's own serial: Qt's is that of its last input event of any kind, often the release, which a
    // compositor may refuse as no request of the user's (mutter does)
    std::uint32_t serial = s->serial;
    if (serial == 0) {
        serial = static_cast<std::uint32_t>(reinterpret_cast<quintptr>(native->nativeResourceForIntegration("serial")));
    }
    auto *token = wl_proxy_marshal_flags(s->activation,
        Opcode::getActivationToken,
        &activationTokenInterface,
        wl_proxy_get_version(s->activation),
        0,
        nullptr);
    if (token == nullptr) {
        return {};
    }
    TokenAnswer answer;
    wl_proxy_add_listener(token, reinterpret_cast<void (**)()>(const_cast<TokenListener *>(&tokenListener)), &answer);
    if (serial != 0 && s->seat != nullptr) {
        wl_proxy_marshal_flags(token, Opcode::setSerial, nullptr, wl_proxy_get_version(token), 0, serial, s->seat);
    }
    if (surface != nullptr) {
        wl_proxy_marshal_flags(token, Opcode::setSurface, nullptr, wl_proxy_get_version(token), 0, surface);
    }
    wl_proxy_marshal_flags(token, Opcode::commit, nullptr, wl_proxy_get_version(token), 0);
    for (int i = 0; i < tokenRoundTrips && !answer.done; ++i) {
        if (wl_display_roundtrip_queue(s->display, s->queue) < 0) {
            break;
        }
    }
    wl_proxy_marshal_flags(token, Opcode::destroyToken, nullptr, wl_proxy_get_version(token), WL_MARSHAL_FLAG_DESTROY);
    // KWin answers a surface that does not have the keyboard with a token that activates nothing
    if (answer.token.starts_with(refusedToken)) {
        return {};
    }
    return Activation::checked(answer.token);
}

bool activate(QWindow *window, const std::string &token)
{
    Session *s = session();
    if (s == nullptr || s->activation == nullptr || window == nullptr || window->handle() == nullptr || token.empty()) {
        return false;
    }
    auto *surface = static_cast<wl_surface *>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", window));
    if (surface == nullptr) {
        return false;
    }
    // on Qt's connection, after the requests that mapped the window
    wl_proxy_marshal_flags(s->activation,
        Opcode::activate,
        nullptr,
        wl_proxy_get_version(s->activation),
        0,
        token.c_str(),
        surface);
    wl_display_flush(s->display);
    return true;
}

} // namespace platform::WaylandSeat
