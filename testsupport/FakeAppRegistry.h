// FakeAppRegistry: an in-memory application registry for tests that records default changes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/AppRegistry.h"

namespace testsupport
{

using platform::DesktopApp;

/// An application registry held in memory, for tests: fill `apps`, `schemes` and `defaults`; default changes are
/// recorded in `setCalls` (forgetting in
/// `forgetCalls`) and applied to `defaults` unless `failSet` holds an error text.
class FakeAppRegistry final : public platform::AppRegistry
{
public:
    std::vector<DesktopApp> apps; ///< every installed application, in the system's order
    std::map<std::string, std::vector<std::string>> schemes; ///< scheme to the desktop-file IDs that open it
    std::map<std::string, std::string> defaults; ///< scheme (or file content key) to the default desktop-file ID
    std::map<std::string, std::vector<std::string>> files; ///< file path to the desktop-file IDs that open it
    std::vector<std::pair<std::string, std::string>> setCalls; ///< (desktop file, scheme) of every default change
    std::vector<std::pair<std::string, std::string>> forgetCalls; ///< (desktop file, scheme) of every forgetting
    std::optional<std::string> failSet; ///< when set, default changes fail with a platform error of this text

    /// Adds an application that opens the given schemes and returns it.
    const DesktopApp &add(DesktopApp app, const std::vector<std::string> &openedSchemes = {});

    std::vector<DesktopApp> appsForScheme(std::string_view scheme) const override;
    std::optional<DesktopApp> defaultForScheme(std::string_view scheme) const override;
    std::vector<DesktopApp> appsForFile(const std::string &path) const override;
    std::optional<DesktopApp> defaultForFile(const std::string &path) const override;
    std::optional<DesktopApp> appById(std::string_view appId) const override;
    std::optional<DesktopApp> appAtPath(const std::string &desktopFile) const override;
    std::vector<DesktopApp> allApps() const override;
    gantrix::Expected<void> setDefaultForScheme(const std::string &desktopFile, std::string_view scheme) override;
    gantrix::Expected<void> forgetForScheme(const std::string &desktopFile, std::string_view scheme) override;

private:
    std::optional<DesktopApp> byDesktopId(std::string_view desktopId) const;
    std::vector<DesktopApp> listed(const std::vector<std::string> &ids, const std::string &defaultKey) const;
};

} // namespace testsupport
