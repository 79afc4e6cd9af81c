// The Wayland live-window tests: one headless compositor for the whole program, run as an unprivileged user when
// the tests are started as root (the compositor refuses root).
#include <gtest/gtest.h>

#include "testsupport/SwaySession.h"
#include "testsupport/TestProgram.h"

int main(int argc, char **argv)
{
    testsupport::runAsUnprivilegedUser(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new testsupport::WaylandEnvironment);
    testsupport::endTestProgram(RUN_ALL_TESTS());
}
