// The kit's Wayland tests: the test program itself is a Qt client of one headless sway for the whole program, run
// as an unprivileged user when the tests are started as root (the compositor refuses root).
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>

#include "GantrixUI/tests/wayland/KitWayland.h"
#include "testsupport/SwaySession.h"
#include "testsupport/TestProgram.h"

namespace
{

// A headless sway, and the program's application on it.
class KitWaylandEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_server = std::make_unique<testsupport::SwaySession>();
        if (!m_server->running()) {
            KitWayland::failure() = "no Wayland compositor could be started: " + m_server->failure();
            return;
        }
        ::setenv("WAYLAND_DISPLAY", m_server->display().c_str(), 1);
        ::setenv("SWAYSOCK", m_server->ipc().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "wayland", 1);
        ::unsetenv("DISPLAY");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        KitWayland::failure().clear();
    }

    void TearDown() override
    {
        m_app.reset();
        m_server.reset();
    }

private:
    int m_argc = 1;
    char m_name[20] = "kit-wayland-tests";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<testsupport::SwaySession> m_server;
    std::unique_ptr<QApplication> m_app;
};

} // namespace

int main(int argc, char **argv)
{
    testsupport::runAsUnprivilegedUser(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new KitWaylandEnvironment);
    testsupport::endTestProgram(RUN_ALL_TESTS());
}
