// The main of the test programs that need no set-up of their own before their tests.
#include <gmock/gmock.h>

#include "testsupport/TestProgram.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    testsupport::endTestProgram(RUN_ALL_TESTS());
}
