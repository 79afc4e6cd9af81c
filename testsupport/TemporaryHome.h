// TemporaryHome and its fixture: a fresh folder standing in for HOME and the XDG folders.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport
{

/// A fresh temporary folder that stands in for the home folder while it lives: HOME and every XDG variable point
/// into it, so no test touches the real user's files. The destructor restores every variable as it was and removes
/// the folder with everything in it.
///
/// Layout: HOME = root, XDG_CONFIG_HOME = root/config, XDG_DATA_HOME = root/data, XDG_CACHE_HOME = root/cache,
/// XDG_STATE_HOME = root/state, XDG_RUNTIME_DIR = a private folder of its own beside root (so a listing of root shows
/// only what the test made); none is HOME's own default (".config"...),
/// so code that ignores a variable is caught. With `isolateSystem`, XDG_DATA_DIRS and XDG_CONFIG_DIRS point at
/// root/system-data and root/system-config as well (only what a test puts there exists) and XDG_CURRENT_DESKTOP
/// is unset; without it they stay, so the shared MIME database is seen. Only the home and runtime folders are made:
/// code under test may be checked for making the others.
class TemporaryHome final
{
public:
    struct Options {
        /// Also replaces the system-wide data and configuration folders and forgets the desktop's name.
        bool isolateSystem = false;
    };

    /// Makes the folders and sets the variables; throws std::runtime_error when no temporary folder can be made.
    TemporaryHome();
    explicit TemporaryHome(Options options);
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    /// The temporary home folder ($HOME).
    const std::filesystem::path &root() const { return m_root; }
    /// $XDG_CONFIG_HOME.
    std::filesystem::path configHome() const { return m_root / "config"; }
    /// $XDG_DATA_HOME.
    std::filesystem::path dataHome() const { return m_root / "data"; }
    /// $XDG_CACHE_HOME.
    std::filesystem::path cacheHome() const { return m_root / "cache"; }
    /// $XDG_STATE_HOME.
    std::filesystem::path stateHome() const { return m_root / "state"; }
    /// $XDG_RUNTIME_DIR.
    const std::filesystem::path &runtimeDir() const { return m_runtime; }
    /// $XDG_DATA_HOME/applications, where desktop entries go.
    std::filesystem::path applications() const { return dataHome() / "applications"; }
    /// The first folder of $XDG_DATA_DIRS with `isolateSystem`.
    std::filesystem::path systemData() const { return m_root / "system-data"; }
    /// The first folder of $XDG_CONFIG_DIRS with `isolateSystem`.
    std::filesystem::path systemConfig() const { return m_root / "system-config"; }
    /// Every variable this home set, with its value (for the environment of child processes).
    const std::map<std::string, std::string> &variables() const { return m_variables; }
    /// Variables this home removed from the environment.
    const std::vector<std::string> &removed() const { return m_removed; }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_runtime;
    std::map<std::string, std::string> m_variables;
    std::vector<std::string> m_removed;
    std::map<std::string, std::optional<std::string>> m_saved;
};

/// Removes the folders of every home still alive, for a program that ends without destroying the homes it keeps in
/// globals; the homes are not to be used afterwards.
void removeLivingHomes();

/// A test fixture running each test in its own `TemporaryHome`; `root` is its home folder.
class TemporaryHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home.emplace();
        root = m_home->root();
    }
    void TearDown() override { m_home.reset(); }

    /// The home of the running test.
    const TemporaryHome &home() const { return *m_home; }

    std::filesystem::path root;

private:
    std::optional<TemporaryHome> m_home;
};

} // namespace testsupport
