// Linked into every test program: whatever runs the tests, they run headless, as a test run (which never changes
// the machine's default apps), on a session bus of their own that activates nothing from the machine, with a
// temporary folder of their own, and know where the build tree is.
#include <cstdlib>

#include <gtest/gtest.h>

#include "BuildPaths.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TestProgram.h"

namespace
{

const bool environmentSet = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("GANTRIX_TEST_DESKTOP", "1", 1);
    setenv("BRANTLE_BUILD_DIR", BRANTLE_BUILD_DIR, 0);
    setenv("BRANTLE_TEST_BUS_CONFIG", BRANTLE_TEST_BUS_CONFIG, 0);
    testsupport::beginTestProgram(BRANTLE_TEST_FOLDER_PREFIX);
    return true;
}();

// before main, so before the first bus call: a fake a test puts on the bus owns its name before anything asks.
// Never destroyed: Qt's bus connection outlives static destruction, and a daemon stopped under it ends the program
// with SIGPIPE; the program's end stops the daemon instead, once nothing else runs.
const testsupport::PrivateSessionBus &bus = *new testsupport::PrivateSessionBus;

// a program whose bus did not start fails as a whole rather than running on whatever bus it inherited
class BusCheck final : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_EQ(bus.failure(), "") << "the test program's private session bus"; }
};

[[maybe_unused]] ::testing::Environment *const busCheck = ::testing::AddGlobalTestEnvironment(new BusCheck);

} // namespace
