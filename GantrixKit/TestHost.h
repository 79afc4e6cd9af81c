// TestHost and ScriptedRun: flags for runs inside a test host or a scripted interface run.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace gantrix
{

/// Marks a run inside a test host; off in a normal build.
struct TestHost {
    TestHost() = delete;

    /// Whether this process runs inside a test host; constant off in a normal build.
    static constexpr bool active = false;

    /// Off when `debug` is off; otherwise on when a test bundle is loaded or the environment has
    /// "XCTestConfigurationFilePath" (any value).
    [[nodiscard]] static bool
    detect(const std::map<std::string, std::string> &environment, bool xctestLoaded, bool debug);
};

/// Marks a scripted interface run, which shows no system prompts; off in a normal build.
struct ScriptedRun {
    ScriptedRun() = delete;

    /// Whether this process is a scripted interface run; constant off in a normal build.
    static constexpr bool active = false;

    /// On when `testHost` is on, "GANTRIX_TEST_DESKTOP" or "GANTRIX_NEEDS_SCREEN" is exactly "1", or the
    /// arguments hold "--state-dir".
    [[nodiscard]] static bool detect(const std::map<std::string, std::string> &environment,
        const std::vector<std::string> &arguments,
        bool testHost);
};

} // namespace gantrix
