// How a test program ends once its tests have run.
#include "testsupport/TestProgram.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport
{

void endTestProgram(int result)
{
    std::fflush(nullptr);
    std::_Exit(result);
}

} // namespace testsupport
