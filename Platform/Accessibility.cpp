// The accessibility seam's live answer: no trust is granted on Linux, so nothing is read or pressed.
#include "Platform/Accessibility.h"

namespace platform
{

Accessibility &liveAccessibility()
{
    static UnavailableAccessibility accessibility;
    return accessibility;
}

AccessibilityNotices &accessibilityNotices()
{
    static AccessibilityNotices notices;
    return notices;
}

} // namespace platform
