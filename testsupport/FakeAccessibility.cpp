// FakeAccessibility: answers from its fields and records presses.
#include "testsupport/FakeAccessibility.h"

#include <algorithm>

namespace testsupport
{

using namespace platform;

bool FakeAccessibility::press(int, const MenuItem &item)
{
    pressed.push_back(item);
    return pressWorks;
}

int FakeAccessibility::windowCount(int)
{
    if (windowCounts.empty()) {
        return 0;
    }
    const std::size_t at = std::min(m_countsRead++, windowCounts.size() - 1);
    return windowCounts[at];
}

} // namespace testsupport
