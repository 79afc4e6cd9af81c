// AppInfo: one installed application that can open links, with its id, name and path.
#pragma once

#include <cstddef>
#include <functional>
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

/// Hashes an application over its id, name and path, in that order.
template<>
struct std::hash<brantle::AppInfo> {
    std::size_t operator()(const brantle::AppInfo &app) const noexcept
    {
        std::size_t seed = 0;
        for (const std::string *field : {&app.id, &app.name, &app.path}) {
            seed ^= std::hash<std::string>{}(*field) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        }
        return seed;
    }
};
