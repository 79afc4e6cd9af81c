// TemporaryHome: points HOME and the XDG variables into a fresh folder and restores them.
#include "testsupport/TemporaryHome.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>

#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport
{

namespace
{

std::optional<std::string> variable(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

fs::path freshFolder(const char *pattern)
{
    std::string path = (fs::temp_directory_path() / pattern).string();
    if (::mkdtemp(path.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    return path;
}

// the folders of the homes alive now, for a program that ends without destroying the ones it keeps in globals
struct Living {
    std::mutex lock;
    std::set<fs::path> folders;
};

Living &living()
{
    static Living all;
    return all;
}

// a test may have taken its own rights away from the folder
void removeFolder(const fs::path &folder)
{
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
}

} // namespace

void removeLivingHomes()
{
    Living &all = living();
    const std::lock_guard guard(all.lock);
    for (const fs::path &folder : all.folders) {
        removeFolder(folder);
    }
    all.folders.clear();
}

TemporaryHome::TemporaryHome()
    : TemporaryHome(Options{})
{
}

TemporaryHome::TemporaryHome(Options options)
{
    m_root = freshFolder("test-home-XXXXXX");
    // mkdtemp makes it private, as the runtime folder must be
    m_runtime = freshFolder("test-runtime-XXXXXX");
    {
        Living &all = living();
        const std::lock_guard guard(all.lock);
        all.folders.insert({m_root, m_runtime});
    }
    m_variables = {
        {"HOME", m_root.string()},
        {"XDG_CONFIG_HOME", configHome().string()},
        {"XDG_DATA_HOME", dataHome().string()},
        {"XDG_CACHE_HOME", cacheHome().string()},
        {"XDG_STATE_HOME", stateHome().string()},
        {"XDG_RUNTIME_DIR", runtimeDir().string()},
    };
    if (options.isolateSystem) {
        m_variables.emplace("XDG_DATA_DIRS", systemData().string());
        m_variables.emplace("XDG_CONFIG_DIRS", systemConfig().string());
        m_removed.emplace_back("XDG_CURRENT_DESKTOP");
    }
    for (const auto &[name, value] : m_variables) {
        m_saved.emplace(name, variable(name.c_str()));
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    for (const std::string &name : m_removed) {
        m_saved.emplace(name, variable(name.c_str()));
        ::unsetenv(name.c_str());
    }
}

TemporaryHome::~TemporaryHome()
{
    for (const auto &[name, value] : m_saved) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    {
        Living &all = living();
        const std::lock_guard guard(all.lock);
        all.folders.erase(m_root);
        all.folders.erase(m_runtime);
    }
    removeFolder(m_root);
    removeFolder(m_runtime);
}

} // namespace testsupport
