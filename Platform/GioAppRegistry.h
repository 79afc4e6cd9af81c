// GioAppRegistry: installed applications and default handlers through GIO and mimeapps.list.
#pragma once

#include "Platform/AppRegistry.h"

namespace platform
{

/// The application registry on GIO: desktop entries under the XDG data folders and the mimeapps.list files.
class GioAppRegistry final : public AppRegistry
{
public:
    std::vector<DesktopApp> appsForScheme(std::string_view scheme) const override;
    std::optional<DesktopApp> defaultForScheme(std::string_view scheme) const override;
    std::vector<DesktopApp> appsForFile(const std::string &path) const override;
    std::optional<DesktopApp> defaultForFile(const std::string &path) const override;
    std::optional<DesktopApp> appById(std::string_view appId) const override;
    std::optional<DesktopApp> appAtPath(const std::string &desktopFile) const override;
    std::vector<DesktopApp> allApps() const override;
    gantrix::Expected<void> setDefaultForScheme(const std::string &desktopFile, std::string_view scheme) override;
    gantrix::Expected<void> forgetForScheme(const std::string &desktopFile, std::string_view scheme) override;
};

/// True when the text is a URL scheme (a letter, then letters, digits, "+", "-" or ".").
bool isValidScheme(std::string_view scheme);

} // namespace platform
