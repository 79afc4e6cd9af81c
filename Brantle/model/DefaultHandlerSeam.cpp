// The live default-handler change and the launch-wide refusal of render, check and test launches.
#include "Brantle/model/DefaultHandlerSeam.h"

#include "GantrixKit/TestHost.h"
#include "Platform/AppRegistry.h"
#include "Platform/MainQueue.h"
#include "Platform/ProcessEnvironment.h"

namespace brantle
{

namespace DefaultHandlerSeam
{

namespace
{

// a Debug build is the unoptimised one; assertions alone do not make one, as tests keep them in optimised builds
#ifdef __OPTIMIZE__
constexpr bool debugBuild = false;
#else
constexpr bool debugBuild = true;
#endif

// Tells the end of a change of the registry later, with the registry's error unchanged.
void tellLater(gantrix::Expected<void> result, HandlerCompletion done)
{
    platform::MainQueue::post([done = std::move(done), result = std::move(result)] {
        if (done) {
            done(result);
        } else {
            result.ignore();
        }
    });
}

} // namespace

gantrix::Error refused(const std::string &why)
{
    return {gantrix::ErrorKind::refused, "not asked: " + why + " never changes a default app", why};
}

const std::set<std::string, std::less<>> &checkSwitches()
{
    static const std::set<std::string, std::less<>> switches{
        "--render",
        "--pretend-default",
        "--pretend-access",
        "--only-open",
        "--log-links",
        "--isolate-browsers",
        "--state-dir",
    };
    return switches;
}

std::optional<std::string> refusal(const std::map<std::string, std::string> &environment,
    const std::vector<std::string> &arguments,
    bool underTestHost,
    bool debugBuild)
{
    if (underTestHost || environment.contains("XCTestConfigurationFilePath")) {
        return "a test run";
    }
    if (const auto desktop = environment.find("GANTRIX_TEST_DESKTOP");
        desktop != environment.end() && desktop->second == "1") {
        return "a Desktop 2 test run (GANTRIX_TEST_DESKTOP)";
    }
    // the program path is never examined
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view arg = arguments[i];
        const std::string_view name = arg.substr(0, arg.find('='));
        if (checkSwitches().contains(name)) {
            return "a render or check launch (" + arguments[i] + ")";
        }
    }
    if (debugBuild) {
        return "a Debug build";
    }
    return std::nullopt;
}

const std::optional<std::string> &reason()
{
    static const std::optional<std::string> value = refusal(platform::ProcessEnvironment::current(),
        platform::ProcessEnvironment::arguments(),
        gantrix::TestHost::active,
        debugBuild);
    return value;
}

void setDefault(platform::AppRegistry &registry,
    const std::string &app,
    const std::string &scheme,
    HandlerCompletion done)
{
    tellLater(registry.setDefaultForScheme(app, scheme), std::move(done));
}

void setDefault(const std::string &app, const std::string &scheme, HandlerCompletion done)
{
    setDefault(platform::liveAppRegistry(), app, scheme, std::move(done));
}

void forget(platform::AppRegistry &registry, const std::string &app, const std::string &scheme, HandlerCompletion done)
{
    tellLater(registry.forgetForScheme(app, scheme), std::move(done));
}

} // namespace DefaultHandlerSeam

} // namespace brantle
