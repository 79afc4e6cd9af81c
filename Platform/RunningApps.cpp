#include "Platform/RunningApps.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "Platform/ProcessIdentity.h"

namespace platform
{

std::vector<std::string>
runningApps(const AppRegistry &registry, const std::string &ownAppId, const std::string &procRoot)
{
    std::vector<int> pids;
    std::error_code error;
    for (std::filesystem::directory_iterator it(procRoot, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        int pid = 0;
        const auto [last, problem] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (problem == std::errc() && last == name.data() + name.size() && pid > 0) {
            pids.push_back(pid);
        }
    }
    std::sort(pids.begin(), pids.end());

    const ProcessIdentity identity(registry, ownAppId, procRoot);
    std::vector<std::string> apps;
    for (const int pid : pids) {
        if (auto app = identity.appOf(pid); app && *app != ownAppId) {
            apps.push_back(std::move(*app));
        }
    }
    return apps;
}

} // namespace platform
