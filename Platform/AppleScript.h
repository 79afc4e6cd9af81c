// AppleScript: the seam for scripts that drive another application, which never runs anything on Linux.
#pragma once

#include <string>

namespace platform
{

/// Runs scripts that drive another application. Linux has no such scripting of browsers, so the live seam never
/// runs anything and never reports success.
class AppleScript
{
public:
    virtual ~AppleScript() = default;

    /// Runs a script's source; true only when it ran and reported no error.
    virtual bool run(const std::string &source) = 0;
};

/// The Linux answer: nothing runs, nothing succeeds.
class UnavailableAppleScript final : public AppleScript
{
public:
    bool run(const std::string &) override { return false; }
};

/// The process-wide live script runner.
AppleScript &liveAppleScript();

} // namespace platform
