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

#ifdef NDEBUG
constexpr bool debugBuild = false;
#else
constexpr bool debugBuild = true;
#endif

// Runs a change of the registry now and tells its end later, with the registry's error text unchanged.
void changeThenTell(const std::function<void()> &change, HandlerCompletion done)
{
    gantrix::Expected<void> result;
    try {
        change();
    } catch (...) {
        result = gantrix::Error::fromCurrentException();
    }
    platform::MainQueue::post([done = std::move(done), result = std::move(result)] {
        if (done) {
            done(result);
        } else {
            result.ignore();
        }
    });
}

} // namespace

Refused::Refused(std::string why)
    : std::runtime_error("not asked: " + why + " never changes a default app")
    , reason(std::move(why))
{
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
    changeThenTell(
        [&] {
            registry.setDefaultForScheme(app, scheme);
        },
        std::move(done));
}

void setDefault(const std::string &app, const std::string &scheme, HandlerCompletion done)
{
    setDefault(platform::liveAppRegistry(), app, scheme, std::move(done));
}

void forget(platform::AppRegistry &registry, const std::string &app, const std::string &scheme, HandlerCompletion done)
{
    changeThenTell(
        [&] {
            registry.forgetForScheme(app, scheme);
        },
        std::move(done));
}

} // namespace DefaultHandlerSeam

} // namespace brantle
