// FakeAccessibility: an accessibility stand-in for tests that answers from its fields.
#pragma once

#include <map>
#include <vector>

#include "Platform/Accessibility.h"

namespace testsupport
{

using platform::MenuItem;

/// An accessibility seam answering from its fields, for tests; presses are recorded.
class FakeAccessibility final : public platform::Accessibility
{
public:
    bool trusted = false;
    int prompts = 0; ///< how often the trust prompt was asked for
    std::vector<MenuItem> items; ///< what `menuItems` reads
    bool pressWorks = true;
    std::vector<MenuItem> pressed; ///< every item pressed, in order
    std::vector<int> windowCounts; ///< successive answers of `windowCount`; the last one repeats

    bool isTrusted() const override { return trusted; }
    void promptForTrust() override { ++prompts; }
    std::vector<MenuItem> menuItems(int, int) override { return items; }
    bool press(int, const MenuItem &item) override;
    int windowCount(int) override;

private:
    std::size_t m_countsRead = 0;
};

} // namespace testsupport
