#include "Platform/AppleScript.h"

namespace platform
{

AppleScript &liveAppleScript()
{
    static UnavailableAppleScript runner;
    return runner;
}

} // namespace platform
