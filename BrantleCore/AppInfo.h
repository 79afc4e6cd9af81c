#pragma once

#include <string>

namespace brantle
{

/// One installed application that can open links.
struct AppInfo {
    /// Bundle identifier (on Linux the desktop-file ID, mapped to the known names); the identity in lists.
    std::string id;
    /// Display name.
    std::string name;
    /// Path of the application (on Linux its desktop file).
    std::string path;

    bool operator==(const AppInfo &) const = default;
};

} // namespace brantle
