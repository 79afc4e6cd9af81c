// FakeAppRegistry: in-memory application lookups and recorded default-handler changes.
#include "testsupport/FakeAppRegistry.h"

#include <algorithm>

#include "Platform/DesktopIds.h"
#include "Platform/PlatformError.h"

namespace testsupport
{

using namespace platform;

const DesktopApp &FakeAppRegistry::add(DesktopApp app, const std::vector<std::string> &openedSchemes)
{
    if (app.id.empty()) {
        app.id = DesktopIds::appId(app.desktopId);
    }
    for (const std::string &scheme : openedSchemes) {
        schemes[scheme].push_back(app.desktopId);
    }
    apps.push_back(std::move(app));
    return apps.back();
}

std::optional<DesktopApp> FakeAppRegistry::byDesktopId(std::string_view desktopId) const
{
    const auto found = std::find_if(apps.begin(), apps.end(), [&](const DesktopApp &a) {
        return a.desktopId == desktopId;
    });
    return found == apps.end() ? std::nullopt : std::optional(*found);
}

std::vector<DesktopApp> FakeAppRegistry::listed(const std::vector<std::string> &ids,
    const std::string &defaultKey) const
{
    std::vector<std::string> ordered;
    if (const auto d = defaults.find(defaultKey); d != defaults.end()) {
        ordered.push_back(d->second);
    }
    for (const std::string &id : ids) {
        if (std::find(ordered.begin(), ordered.end(), id) == ordered.end()) {
            ordered.push_back(id);
        }
    }
    std::vector<DesktopApp> result;
    for (const std::string &id : ordered) {
        if (auto app = byDesktopId(id)) {
            result.push_back(std::move(*app));
        }
    }
    return result;
}

std::vector<DesktopApp> FakeAppRegistry::appsForScheme(std::string_view scheme) const
{
    const auto found = schemes.find(std::string(scheme));
    return listed(found == schemes.end() ? std::vector<std::string>{} : found->second, std::string(scheme));
}

std::optional<DesktopApp> FakeAppRegistry::defaultForScheme(std::string_view scheme) const
{
    const auto found = defaults.find(std::string(scheme));
    return found == defaults.end() ? std::nullopt : byDesktopId(found->second);
}

std::vector<DesktopApp> FakeAppRegistry::appsForFile(const std::string &path) const
{
    const auto found = files.find(path);
    return found == files.end() ? std::vector<DesktopApp>{} : listed(found->second, path);
}

std::optional<DesktopApp> FakeAppRegistry::defaultForFile(const std::string &path) const
{
    const auto list = appsForFile(path);
    return list.empty() ? std::nullopt : std::optional(list.front());
}

std::optional<DesktopApp> FakeAppRegistry::appById(std::string_view appId) const
{
    for (const std::string &desktopId : DesktopIds::desktopIds(appId)) {
        if (auto app = byDesktopId(desktopId)) {
            return app;
        }
    }
    return std::nullopt;
}

std::optional<DesktopApp> FakeAppRegistry::appAtPath(const std::string &desktopFile) const
{
    const auto found = std::find_if(apps.begin(), apps.end(), [&](const DesktopApp &a) {
        return a.path == desktopFile;
    });
    return found == apps.end() ? std::nullopt : std::optional(*found);
}

std::vector<DesktopApp> FakeAppRegistry::allApps() const
{
    return apps;
}

gantrix::Expected<void> FakeAppRegistry::setDefaultForScheme(const std::string &desktopFile, std::string_view scheme)
{
    setCalls.emplace_back(desktopFile, std::string(scheme));
    if (failSet) {
        return platformError(*failSet);
    }
    const auto app = appAtPath(desktopFile);
    if (!app) {
        return platformError("no application at " + desktopFile);
    }
    defaults[std::string(scheme)] = app->desktopId;
    return {};
}

gantrix::Expected<void> FakeAppRegistry::forgetForScheme(const std::string &desktopFile, std::string_view scheme)
{
    forgetCalls.emplace_back(desktopFile, std::string(scheme));
    if (failSet) {
        return platformError(*failSet);
    }
    const auto app = appAtPath(desktopFile);
    const auto found = defaults.find(std::string(scheme));
    if (app && found != defaults.end() && found->second == app->desktopId) {
        defaults.erase(found);
    }
    return {};
}

} // namespace testsupport
