// DefaultHandlerSeam: default-handler changes, refused in render, check and test launches.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GantrixKit/Expected.h"

namespace platform
{
class AppRegistry;
}

namespace brantle
{

/// Told once, on the main thread, when a handler change ended: success, else the error (of kind refused, made by
/// `DefaultHandlerSeam::refused`, when the launch refused to change handlers).
using HandlerCompletion = std::function<void(const gantrix::Expected<void> &result)>;

/// The live default-handler change, and the launch-wide refusal that keeps render, check and test launches from
/// ever changing a default handler.
namespace DefaultHandlerSeam
{

/// The error given instead of changing a default handler in a refusing launch: of kind refused, reading
/// "not asked: <reason> never changes a default app", with the reason as its detail.
gantrix::Error refused(const std::string &why);

/// The seven launch switches of a render or check launch.
const std::set<std::string, std::less<>> &checkSwitches();

/// Why a launch with this environment and these arguments (the program path first) must not change default
/// handlers; none for a normal start. The first rule that applies decides: test host or a test configuration
/// variable, GANTRIX_TEST_DESKTOP exactly "1", a check switch (as typed), a debug build.
std::optional<std::string> refusal(const std::map<std::string, std::string> &environment,
    const std::vector<std::string> &arguments,
    bool underTestHost,
    bool debugBuild);

/// This process's reason, computed once on first use from its environment, arguments and build; never changes.
const std::optional<std::string> &reason();

/// Makes the application of a desktop file the default handler of a scheme in `registry`; the completion runs
/// later on the main thread, never before this returns, with the registry's error unchanged.
void setDefault(platform::AppRegistry &registry,
    const std::string &app,
    const std::string &scheme,
    HandlerCompletion done);
/// `setDefault` on the desktop's live registry.
void setDefault(const std::string &app, const std::string &scheme, HandlerCompletion done);
/// Takes the application of a desktop file out of the user's default and added handlers of a scheme in
/// `registry`; the completion runs later on the main thread, with the registry's error unchanged.
void forget(platform::AppRegistry &registry, const std::string &app, const std::string &scheme, HandlerCompletion done);

} // namespace DefaultHandlerSeam

} // namespace brantle
