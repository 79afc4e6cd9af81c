// A headless mutter (GNOME's compositor) for the benches and checks that need the desktop most Linux users run: one
// 1280 x 800 virtual monitor, a private runtime folder and a session bus of its own (mutter will not run without
// one), as the user the program runs as (an unprivileged one when started as root, see SwaySession.h).
#pragma once

#include <cstdlib>
#include <string>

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
        if (!line.empty()) {
            setDisplay(line);
        }
    }

    ~MutterSession() { stopServer(m_busPid); }
    MutterSession(const MutterSession &) = delete;
    MutterSession &operator=(const MutterSession &) = delete;

    /// The address of mutter's own session bus (where it serves its remote desktop interface).
    const std::string &busAddress() const { return m_bus; }

private:
    pid_t m_busPid = 0;
    std::string m_bus;
};

} // namespace testsupport
