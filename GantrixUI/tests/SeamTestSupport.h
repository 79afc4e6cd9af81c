// The interface kit's tests use the shared test support under their earlier names.
#pragma once

#include "testsupport/QtApplication.h"
#include "testsupport/TemporaryHome.h"
#include "testsupport/WaitUntil.h"

namespace SeamTestSupport
{

using testsupport::ensureApplication;
using testsupport::waitUntil;
/// HOME and every XDG variable point into a fresh temporary folder while it lives.
using TempHome = testsupport::TemporaryHome;

} // namespace SeamTestSupport
