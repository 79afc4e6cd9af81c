// The application's global hot keys are the interface kit's service: X11 key grabs, or the desktop portal's global
// shortcuts under Wayland, refused honestly where neither is offered.
#pragma once

#include "GantrixUI/foundation/HotKeys.h"

namespace brantle
{

using HotKeys = gantrix::HotKeys;

} // namespace brantle
