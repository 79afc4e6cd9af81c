// The kit's tests run in the shared temporary home of the test support.
#pragma once

#include "testsupport/TemporaryHome.h"

namespace gantrix::testing
{

/// A test whose `root` is a fresh temporary home folder, HOME and every XDG variable pointing into it.
using KitTemporaryHome = testsupport::TemporaryHomeTest;

} // namespace gantrix::testing
