// StoreFolders: where an application keeps its state, shared files and user defaults.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gantrix
{

/// The folders in which an application keeps its state.
struct StoreFolders {
    /// The application's own state folder.
    std::filesystem::path app;
    /// The folder shared with the extensions and the maker's other applications; absent when none can be named.
    std::optional<std::filesystem::path> shared;
    /// The user-defaults suite to open; absent means the standard user defaults.
    std::optional<std::string> defaultsSuite;

    /// The maker's application group, whose container holds the files shared with the extensions.
    static constexpr std::string_view quibGroup = "GNTX.com.gantrix.quib";

    /// The folders for this run. With `debug` on, a "--state-dir <folder>" argument (the first one) gives the
    /// scripted layout under that folder; else with `testHost` on, the test-host layout under the caches folder,
    /// wiped first; else the normal layout. Only the test-host layout touches the file system.
    [[nodiscard]] static StoreFolders
    live(std::string_view bundleId, const std::vector<std::string> &arguments, bool debug, bool testHost);

    /// Removes the temporary files that interrupted saves left in `app` and `shared` (see
    /// `removeStaleTemporaries` of FileIO.h); gives the paths removed.
    std::vector<std::filesystem::path> removeStaleTemporaries() const;

    /// The user's configuration folder, the place of application support: $XDG_CONFIG_HOME, else ~/.config.
    static std::filesystem::path applicationSupport();
    /// The user's cache folder: $XDG_CACHE_HOME, else ~/.cache.
    static std::filesystem::path caches();
    /// The container of an application group: $XDG_DATA_HOME/<group>, else ~/.local/share/<group>; absent when
    /// neither a data folder nor a home folder can be named.
    static std::optional<std::filesystem::path> groupContainer(std::string_view group);

    bool operator==(const StoreFolders &) const = default;
};

} // namespace gantrix
