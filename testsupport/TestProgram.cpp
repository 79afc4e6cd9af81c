// How a test program ends once its tests have run.
#include "testsupport/TestProgram.h"

#include <cstdio>
#include <cstdlib>

#include "testsupport/TemporaryHome.h"

namespace testsupport
{

void endTestProgram(int result)
{
    // the one teardown kept: homes held in globals would otherwise stay in the temporary folder
    removeLivingHomes();
    std::fflush(nullptr);
    std::_Exit(result);
}

} // namespace testsupport
