// The scripting seam's live answer: no application scripting on Linux, so nothing runs.
#include "Platform/AppleScript.h"

namespace platform
{

AppleScript &liveAppleScript()
{
    static UnavailableAppleScript runner;
    return runner;
}

} // namespace platform
