#pragma once

#include <string>
#include <vector>

namespace platform
{

class AppRegistry;

/// The application identifiers of the running processes under `procRoot`, in ascending process order (an
/// application with several processes appears once per process); processes of no known application are left out,
/// and so is `ownAppId`.
std::vector<std::string>
runningApps(const AppRegistry &registry, const std::string &ownAppId, const std::string &procRoot = "/proc");

} // namespace platform
