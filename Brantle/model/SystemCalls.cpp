/*
 * Builds the live system calls that set or forget an app's default handler for a scheme, install a
 * user desktop entry and beep. Each call that could change a handler first consults a refusal
 * reason worked out once per process from the environment, the arguments, the test host flag and
 * the build type. When a reason exists, a set or forget hands a `Refused` error straight to its
 * completion and an install throws. Registry calls that go ahead catch any exception into their
 * result and deliver it later through the main queue, so the completion never runs inside the
 * caller's call.
 */
#include "Brantle/model/SystemCalls.h"

#include <QApplication>

#include "GantrixKit/TestHost.h"
#include "Platform/AppRegistry.h"
#include "Platform/MainQueue.h"
#include "Platform/ProcessEnvironment.h"
#include "Platform/UserDesktopEntry.h"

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

// The registry's error reaches the completion with its text unchanged.
void tellLater(HandlerCompletion done, gantrix::Expected<void> result)
{
    // The result is posted to the main queue so the completion runs after the setter has returned.
    // With no completion, the result is handed to `ignore()` rather than dropped unexamined.
    platform::MainQueue::post([done = std::move(done), result = std::move(result)] {
        if (done) {
            done(result);
        } else {
            result.ignore();
        }
    });
}

} // namespace

// For a reason of "a Debug build" the message reads "not asked: a Debug build never changes a
// default app", while `reason` keeps only the bare text.
Refused::Refused(std::string why)
    : std::runtime_error("not asked: " + why + " never changes a default app")
    , reason(std::move(why))
{
}

// Built on the first call. Each argument is matched by its part before any '=', so
// "--state-dir=/x" counts as "--state-dir".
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

// The checks run in a fixed order and the first match wins: the test host or the test
// configuration variable, then GANTRIX_TEST_DESKTOP set to exactly "1", then any check switch,
// then a debug build. Every input is a parameter, so the function can be exercised with made-up
// environments.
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
        // When there is no '=', `find` returns npos and `substr` keeps the whole argument.
        const std::string_view name = arg.substr(0, arg.find('='));
        if (checkSwitches().contains(name)) {
            // The message quotes the whole argument, value included, e.g. "(--state-dir=/x)".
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
    // Computed once, on the first call; later changes to the environment or arguments are not
    // seen.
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
    gantrix::Expected<void> result;
    try {
        registry.setDefaultForScheme(app, scheme);
    } catch (...) {
        result = gantrix::Error::fromCurrentException();
    }
    tellLater(std::move(done), std::move(result));
}

void setDefault(const std::string &app, const std::string &scheme, HandlerCompletion done)
{
    setDefault(platform::liveAppRegistry(), app, scheme, std::move(done));
}

void forget(platform::AppRegistry &registry, const std::string &app, const std::string &scheme, HandlerCompletion done)
{
    gantrix::Expected<void> result;
    try {
        registry.forgetForScheme(app, scheme);
    } catch (...) {
        result = gantrix::Error::fromCurrentException();
    }
    tellLater(std::move(done), std::move(result));
}

} // namespace DefaultHandlerSeam

SystemCalls SystemCalls::live()
{
    return SystemCalls{gantrix::MacCalls::live(),
        &SystemCalls::liveSetHandler,
        &SystemCalls::liveBeep,
        &SystemCalls::liveForgetHandler,
        &SystemCalls::liveInstallEntry};
}

void SystemCalls::liveForgetHandler(const std::string &app, const std::string &scheme, HandlerCompletion done)
{
    // A refused call never reaches the registry, and its completion runs at once, inside this
    // call, unlike the queued result of a real call.
    if (const auto &why = DefaultHandlerSeam::reason()) {
        if (done) {
            done(gantrix::Error::of(DefaultHandlerSeam::Refused(*why)));
        }
        return;
    }
    DefaultHandlerSeam::forget(platform::liveAppRegistry(), app, scheme, std::move(done));
}

std::string SystemCalls::liveInstallEntry(const std::string &desktopId, const std::string &entry)
{
    // a refusing launch leaves no entry and no refreshed database behind: the entry alone can change a handler
    if (const auto &why = DefaultHandlerSeam::reason()) {
        throw DefaultHandlerSeam::Refused(*why);
    }
    return platform::UserDesktopEntry::install(desktopId, entry);
}

void SystemCalls::liveSetHandler(const std::string &app, const std::string &scheme, HandlerCompletion done)
{
    if (const auto &why = DefaultHandlerSeam::reason()) {
        if (done) {
            done(gantrix::Error::of(DefaultHandlerSeam::Refused(*why)));
        }
        return;
    }
    DefaultHandlerSeam::setDefault(app, scheme, std::move(done));
}

void SystemCalls::liveBeep()
{
    // the sound needs the widget application; without one there is nothing to play it
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::beep();
    }
}

} // namespace brantle
