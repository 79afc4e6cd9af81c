// Detects a test-host run and a scripted interface run from the environment and arguments.
#include "GantrixKit/TestHost.h"

#include <algorithm>

namespace gantrix
{
namespace
{

bool isOne(const std::map<std::string, std::string> &environment, const std::string &name)
{
    const auto found = environment.find(name);
    // Only the exact text "1" counts; a missing variable, "true" or "01" does not.
    return found != environment.end() && found->second == "1";
}

} // namespace

bool TestHost::detect(const std::map<std::string, std::string> &environment, bool xctestLoaded, bool debug)
{
    // Without debug the answer is off whatever the environment holds.
    if (!debug) {
        return false;
    }
    // The configuration variable only has to be present; its value is never read.
    return xctestLoaded || environment.contains("XCTestConfigurationFilePath");
}

bool ScriptedRun::detect(const std::map<std::string, std::string> &environment,
    const std::vector<std::string> &arguments,
    bool testHost)
{
    // Looks for the flag itself only, not for a folder after it.
    return testHost || isOne(environment, "GANTRIX_TEST_DESKTOP") || isOne(environment, "GANTRIX_NEEDS_SCREEN")
        || std::find(arguments.begin(), arguments.end(), "--state-dir") != arguments.end();
}

} // namespace gantrix
