// FakeAppleScript: a script runner for tests that records every source and gives a set answer.
#pragma once

#include <string>
#include <vector>

#include "Platform/AppleScript.h"

namespace testsupport
{

/// A script runner for tests: records every source and answers `result`.
class FakeAppleScript final : public platform::AppleScript
{
public:
    bool result = true;
    std::vector<std::string> sources;

    bool run(const std::string &source) override
    {
        sources.push_back(source);
        return result;
    }
};

} // namespace testsupport
