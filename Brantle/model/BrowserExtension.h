// The shipped browser extension: finding it in the resources and exporting a copy for the user.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brantle
{

/// The browser extension the application ships in its resources and copies out for the user to load into a
/// Chromium-family browser or Firefox.
namespace BrowserExtension
{

/// The resource folder's name.
inline constexpr std::string_view resourceName = "BrowserExtension";
/// The exported folder's name inside the application folder.
inline constexpr std::string_view exportName = "Browser Extension";

/// The shipped folder: "BrowserExtension" in the first of the application's resource folders (installed, then the
/// source tree of a build) that holds it; none when no install has it.
std::optional<std::filesystem::path> resourceFolder();

/// The script with every double quote followed by "brantle://" turned into the quote, `scheme` and "://".
std::string withScheme(std::string_view script, std::string_view scheme);

/// Replaces `target` with a fresh copy of `resource` whose "background.js" names `scheme`, then reveals `target`.
/// Without a resource nothing happens; any later failure is passed over and the folder is still revealed.
void exportTo(const std::optional<std::filesystem::path> &resource,
    const std::filesystem::path &target,
    std::string_view scheme,
    const std::function<void(const std::vector<std::filesystem::path> &)> &reveal);

} // namespace BrowserExtension

} // namespace brantle
