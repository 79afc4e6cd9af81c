// A session bus of the test program's own. ctest runs test programs side by side on one session bus, where a
// well-known name one of them takes (a fake desktop portal) is taken from under the others; a program that starts
// this before its first bus call sees only its own names. It activates nothing from the machine (the build's
// session-bus.conf), so a desktop portal or tray installed on a developer's machine never answers in place of a
// test's fake.
#pragma once

#include <cstdlib>
#include <string>

#include "testsupport/ServerProcess.h"

namespace testsupport
{

/// A dbus-daemon with the tests' bus configuration (BRANTLE_TEST_BUS_CONFIG, which every test program sets), started
/// at construction; with `exportAddress`, while it
/// runs DBUS_SESSION_BUS_ADDRESS of this process and its children names it. Stopped when destroyed. Where it cannot
/// start, the variable stays as it was and `failure` says why.
class PrivateSessionBus final
{
public:
    explicit PrivateSessionBus(bool exportAddress = true)
    {
        const char *config = std::getenv("BRANTLE_TEST_BUS_CONFIG");
        if (config == nullptr) {
            m_failure = "BRANTLE_TEST_BUS_CONFIG names no bus configuration";
            return;
        }
        const std::string configOption = std::string("--config-file=") + config;
        // its socket in the program's temporary folder rather than /tmp, so that even a killed daemon's goes with it
        const char *folder = std::getenv("TMPDIR");
        const std::string addressOption =
            std::string("--address=unix:tmpdir=") + (folder != nullptr && *folder != '\0' ? folder : "/tmp");
        const char *argv[] = {"dbus-daemon",
            configOption.c_str(),
            addressOption.c_str(),
            "--nofork",
            "--nosyslog",
            "--print-address=3",
            nullptr};
        m_address = startQuietServer(argv, "dbus", m_pid, m_failure);
        if (exportAddress && m_failure.empty()) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
        }
    }

    ~PrivateSessionBus() { stopServer(m_pid); }
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    /// Why the bus did not start; empty when it runs.
    const std::string &failure() const { return m_failure; }
    /// The bus's address; empty when it did not start.
    const std::string &address() const { return m_address; }

private:
    pid_t m_pid = 0;
    std::string m_address;
    std::string m_failure;
};

} // namespace testsupport
