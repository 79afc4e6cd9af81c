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
