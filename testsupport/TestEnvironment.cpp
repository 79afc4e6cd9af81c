// Linked into every test program: whatever runs the tests, they run headless, as a test run (which never changes
// the machine's default apps), and know where the build tree is.
#include <cstdlib>

#include "BuildPaths.h"

namespace
{

const bool environmentSet = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("GANTRIX_TEST_DESKTOP", "1", 1);
    setenv("BRANTLE_BUILD_DIR", BRANTLE_BUILD_DIR, 0);
    return true;
}();

} // namespace
