// Every live-window test of this program runs on the one Xvfb display registered here.
#include <gtest/gtest.h>

#include "Platform/tests/x11/XvfbSession.h"

namespace
{

const auto *const x11 = ::testing::AddGlobalTestEnvironment(new testsupport::XvfbEnvironment);

} // namespace
