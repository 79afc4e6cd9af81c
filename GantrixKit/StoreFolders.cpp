// Picks this run's state folders: normal, scripted or test-host layout, and XDG locations.
#include "GantrixKit/StoreFolders.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "GantrixKit/FileIO.h"

namespace gantrix
{
namespace
{

namespace fs = std::filesystem;

/// An environment folder, used only when it is an absolute path (as the XDG rules ask).
std::optional<fs::path> absoluteFromEnvironment(const char *name)
{
    const char *value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return fs::path(value);
}

std::optional<fs::path> homeFolder()
{
    if (auto home = absoluteFromEnvironment("HOME")) {
        return home;
    }
    passwd entry{};
    passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return fs::path(found->pw_dir);
    }
    return std::nullopt;
}

/// $<variable>, else home / <fallback>, else the current folder (a user always has a home; nothing is required).
fs::path userFolder(const char *variable, const char *fallback)
{
    if (auto folder = absoluteFromEnvironment(variable)) {
        return *folder;
    }
    if (auto home = homeFolder()) {
        return *home / fallback;
    }
    std::error_code ignored;
    return fs::current_path(ignored) / fallback;
}

fs::path folderFromArgument(const std::string &argument)
{
    std::error_code ignored;
    if (argument.empty()) {
        return fs::current_path(ignored);
    }
    return fs::absolute(argument, ignored);
}

StoreFolders layoutUnder(const fs::path &state, std::string_view bundleId)
{
    return StoreFolders{state / bundleId, state / "shared", (state / "defaults").string()};
}

/// A bundle identifier that could name another folder than a child of the state folder.
bool isPathLike(std::string_view bundleId)
{
    return bundleId.empty() || bundleId.find('/') != std::string_view::npos
        || bundleId.find('\0') != std::string_view::npos;
}

} // namespace

StoreFolders
StoreFolders::live(std::string_view bundleId, const std::vector<std::string> &arguments, bool debug, bool testHost)
{
    if (debug) {
        const auto flag = std::find(arguments.begin(), arguments.end(), "--state-dir");
        if (flag != arguments.end() && std::next(flag) != arguments.end()) {
            return layoutUnder(folderFromArgument(*std::next(flag)), bundleId);
        }
    }
    if (testHost) {
        const fs::path state = caches() / "Gantrix" / ("state-apptest-" + std::string(bundleId));
        // the wipe deletes a whole tree: never let the identifier lead it elsewhere
        if (!isPathLike(bundleId)) {
            std::error_code ignored;
            fs::remove_all(state, ignored);
        }
        return layoutUnder(state, bundleId);
    }
    return StoreFolders{applicationSupport() / bundleId, groupContainer(quibGroup), std::nullopt};
}

std::vector<fs::path> StoreFolders::removeStaleTemporaries() const
{
    std::vector<fs::path> removed = gantrix::removeStaleTemporaries(app);
    if (shared) {
        std::vector<fs::path> more = gantrix::removeStaleTemporaries(*shared);
        removed.insert(removed.end(), more.begin(), more.end());
    }
    return removed;
}

fs::path StoreFolders::applicationSupport()
{
    return userFolder("XDG_CONFIG_HOME", ".config");
}

fs::path StoreFolders::caches()
{
    return userFolder("XDG_CACHE_HOME", ".cache");
}

std::optional<fs::path> StoreFolders::groupContainer(std::string_view group)
{
    if (auto data = absoluteFromEnvironment("XDG_DATA_HOME")) {
        return *data / group;
    }
    if (auto home = homeFolder()) {
        return *home / ".local" / "share" / group;
    }
    return std::nullopt;
}

} // namespace gantrix
