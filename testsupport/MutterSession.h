// A headless mutter (GNOME's compositor) for the tests, benches and checks that need the desktop most Linux users
// run: one 1280 x 800 virtual monitor, a private runtime folder and a session bus of its own (mutter will not run
// without one), as the user the program runs as (an unprivileged one when started as root, see SwaySession.h). Its
// keyboard is one of its remote desktop interface, there from the start as a real desktop's is: mutter takes no
// virtual keyboard of the Wayland protocol, and its key bindings (Alt+F4 closing the focused window) are its own.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "testsupport/CompositorSession.h"
#include "testsupport/ServerProcess.h"

namespace testsupport
{

/// A headless mutter with a fresh home and its own session bus, stopped when destroyed.
class MutterSession final : public CompositorSession
{
public:
    MutterSession()
        : CompositorSession("mutter")
    {
        if (!failure().empty()) {
            return;
        }
        // the tests' bus configuration where there is one, so nothing of the machine is started on it
        const char *config = std::getenv("BRANTLE_TEST_BUS_CONFIG");
        const std::string busConfig = config != nullptr ? std::string("--config-file=") + config : "--session";
        const char *busArgv[] =
            {"dbus-daemon", busConfig.c_str(), "--nofork", "--nosyslog", "--print-address=3", nullptr};
        std::string why;
        m_bus = startQuietServer(busArgv, "dbus", m_busPid, why);
        if (m_bus.empty()) {
            fail("no session bus for mutter: " + why);
            return;
        }
        // mutter runs the command after it with its display in WAYLAND_DISPLAY once it takes clients, and ends when
        // that command ends: it stays until mutter is gone
        const std::string announce = "echo \"$WAYLAND_DISPLAY\" > " + readyPipe().string()
            + "; while kill -0 $PPID 2>/dev/null; do sleep 1; done";
        const char *argv[] = {"mutter",
            "--headless",
            "--wayland",
            "--no-x11",
            "--virtual-monitor",
            "1280x800",
            "--wayland-display",
            "wayland-mutter",
            "--",
            "sh",
            "-c",
            announce.c_str(),
            nullptr};
        const std::string line = start(
            argv,
            [this] {
                ::setenv("DBUS_SESSION_BUS_ADDRESS", m_bus.c_str(), 1);
                // its settings schemas are the system's, whatever data folders the caller isolated
                ::setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
                ::unsetenv("QT_QPA_PLATFORM");
            },
            "mutter");
        if (line.empty()) {
            return;
        }
        setDisplay(line);
        // the seat has a keyboard once its device has sent a key: a lone Shift, before any window is there
        if (!startKeyboard() || !keys({{leftShift}})) {
            fail("mutter's remote desktop gave no keyboard; its log: " + logText());
        }
    }

    ~MutterSession()
    {
        if (m_keyboard != nullptr) {
            if (!m_session.empty()) {
                call("Stop", nullptr);
            }
            g_object_unref(m_keyboard);
        }
        stopServer(m_busPid);
    }
    MutterSession(const MutterSession &) = delete;
    MutterSession &operator=(const MutterSession &) = delete;

    /// The address of mutter's own session bus (where it serves its remote desktop interface).
    const std::string &busAddress() const { return m_bus; }

    /// Types into the focused window: each stroke's keys (evdev codes: 1 Escape, 28 Return, 29 Ctrl, 56 Alt, 62 F4)
    /// are pressed in order and released in reverse. False when mutter did not take them.
    bool keys(const std::vector<std::vector<unsigned>> &strokes)
    {
        bool sent = m_keyboard != nullptr;
        for (const std::vector<unsigned> &stroke : strokes) {
            for (const unsigned code : stroke) {
                sent = sent && call("NotifyKeyboardKeycode", g_variant_new("(ub)", code, TRUE));
            }
            for (auto code = stroke.rbegin(); code != stroke.rend(); ++code) {
                sent = sent && call("NotifyKeyboardKeycode", g_variant_new("(ub)", *code, FALSE));
            }
        }
        return sent;
    }

private:
    static constexpr unsigned leftShift = 42;
    static constexpr const char *service = "org.gnome.Mutter.RemoteDesktop";

    // One remote desktop session for the compositor's life: its keyboard goes when the session does.
    bool startKeyboard()
    {
        m_keyboard = g_dbus_connection_new_for_address_sync(m_bus.c_str(),
            static_cast<GDBusConnectionFlags>(
                G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr,
            nullptr,
            nullptr);
        if (m_keyboard == nullptr || !waitForRemoteDesktop()) {
            return false;
        }
        GVariant *made = g_dbus_connection_call_sync(m_keyboard,
            service,
            "/org/gnome/Mutter/RemoteDesktop",
            service,
            "CreateSession",
            nullptr,
            nullptr,
            G_DBUS_CALL_FLAGS_NONE,
            callTimeoutMs,
            nullptr,
            nullptr);
        if (made == nullptr) {
            return false;
        }
        const gchar *path = nullptr;
        g_variant_get(made, "(&o)", &path);
        m_session = path;
        g_variant_unref(made);
        return call("Start", nullptr);
    }

    // Waits until mutter serves its remote desktop interface, which may come after it takes clients.
    bool waitForRemoteDesktop()
    {
        struct Wait {
            bool owned = false;
            bool late = false;
        } wait;
        GMainContext *context = g_main_context_new();
        g_main_context_push_thread_default(context);
        const guint watch = g_bus_watch_name_on_connection(
            m_keyboard,
            service,
            G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection *, const gchar *, const gchar *, gpointer data) {
                static_cast<Wait *>(data)->owned = true;
            },
            nullptr,
            &wait,
            nullptr);
        GSource *timeout = g_timeout_source_new(serviceWaitMs);
        g_source_set_callback(
            timeout,
            [](gpointer data) -> gboolean {
                static_cast<Wait *>(data)->late = true;
                return G_SOURCE_REMOVE;
            },
            &wait,
            nullptr);
        g_source_attach(timeout, context);
        while (!wait.owned && !wait.late) {
            g_main_context_iteration(context, TRUE);
        }
        g_source_destroy(timeout);
        g_source_unref(timeout);
        g_bus_unwatch_name(watch);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
        return wait.owned;
    }

    // Calls `method` of the session; true when mutter answered.
    bool call(const char *method, GVariant *arguments)
    {
        GVariant *answer = g_dbus_connection_call_sync(m_keyboard,
            service,
            m_session.c_str(),
            "org.gnome.Mutter.RemoteDesktop.Session",
            method,
            arguments,
            nullptr,
            G_DBUS_CALL_FLAGS_NONE,
            callTimeoutMs,
            nullptr,
            nullptr);
        if (answer != nullptr) {
            g_variant_unref(answer);
        }
        return answer != nullptr;
    }

    static constexpr int callTimeoutMs = 5000;
    // generous: a loaded machine can be slow to start it
    static constexpr guint serviceWaitMs = 60000;
    pid_t m_busPid = 0;
    std::string m_bus;
    GDBusConnection *m_keyboard = nullptr;
    std::string m_session;
};

} // namespace testsupport
