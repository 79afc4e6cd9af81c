// Tests of StoreFolders: layouts by arguments and flags, test-host wipes, XDG folders, temporaries.
#include "GantrixKit/StoreFolders.h"

#include <chrono>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "GantrixKit/tests/KitTemporaryHome.h"
#include "GantrixKit/tests/StoreTestFiles.h"

namespace fs = std::filesystem;
using gantrix::StoreFolders;

using namespace gantrix::testing;
using StoreFoldersLive = KitTemporaryHome;

// --state-dir counts only when debug is true and a folder follows; a relative folder is resolved
// against the current directory and the first switch wins. The scripted layout beats the test-host
// layout, which uses cache/Gantrix/state-apptest-<id>; otherwise the normal layout under config
// and data is returned.
TEST_F(StoreFoldersLive, PicksLayoutFromArgumentsAndFlags)
{
    const fs::path here = fs::current_path();
    const fs::path testState = root / "cache" / "Gantrix" / "state-apptest-com.example.App";
    const StoreFolders normal{root / "config" / "com.example.App", root / "data" / "GNTX.com.gantrix.quib", {}};
    // Scripted layouts put the app folder, "shared" and a "defaults" path as text under the state
    // folder, where the normal layout leaves that text empty.
    const auto scripted = [](const fs::path &state) {
        return StoreFolders{state / "com.example.App", state / "shared", (state / "defaults").string()};
    };

    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        bool debug;
        bool testHost;
        StoreFolders expected;
    };
    const Case cases[] = {
        {"normal start ignores the switch", {"prog", "--state-dir", "/s"}, false, false, normal},
        {"switch without folder", {"prog", "--state-dir"}, true, false, normal},
        {"absolute folder", {"prog", "--state-dir", "/s/t"}, true, false, scripted("/s/t")},
        {"relative folder, first wins",
            {"prog", "--state-dir", "s", "--state-dir", "t"},
            true,
            false,
            scripted(here / "s")},
        {"scripted beats test host", {"prog", "--state-dir", "/s"}, true, true, scripted("/s")},
        {"test host", {"prog"}, false, true, scripted(testState)},
        {"test host when the switch is last", {"prog", "--state-dir"}, true, true, scripted(testState)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StoreFolders::live("com.example.App", c.arguments, c.debug, c.testHost), c.expected);
    }
    // live only computes paths: no case creates the normal layout's folders.
    EXPECT_FALSE(fs::exists(root / "config"));
    EXPECT_FALSE(fs::exists(root / "data"));
}

TEST_F(StoreFoldersLive, TestHostWipesOnlyItsOwnFolder)
{
    const fs::path gantrix = root / "cache" / "Gantrix";
    writeText(gantrix / "state-apptest-com.example.App" / "com.example.App" / "settings.json", "x");
    writeText(gantrix / "state-apptest-x" / "keep", "x");
    writeText(gantrix / "victim" / "keep", "x");
    writeText(gantrix / "state-apptest-" / "keep", "x");
    writeText(root / "scripted" / "com.example.App" / "settings.json", "x");

    // A test-host start deletes state-apptest-<id> and leaves folders.app absent afterwards.
    const auto folders = StoreFolders::live("com.example.App", {"prog"}, false, true);
    EXPECT_FALSE(fs::exists(folders.app));
    EXPECT_FALSE(fs::exists(gantrix / "state-apptest-com.example.App"));

    // identifiers that are empty or lead out of the state folder are never wiped
    for (const char *id : {"", "x/../../victim", "x/../victim"}) {
        SCOPED_TRACE(id);
        (void)StoreFolders::live(id, {"prog"}, false, true);
    }
    // The bad identifiers would name state-apptest- itself, root/cache/victim through
    // "x/../../victim" and Gantrix/victim through "x/../victim". The files planted there, and in
    // state-apptest-x, must survive.
    EXPECT_TRUE(fs::exists(gantrix / "victim" / "keep"));
    EXPECT_TRUE(fs::exists(gantrix / "state-apptest-x" / "keep"));
    EXPECT_TRUE(fs::exists(gantrix / "state-apptest-" / "keep"));

    // the scripted layout keeps what earlier runs left
    (void)StoreFolders::live("com.example.App", {"prog", "--state-dir", (root / "scripted").string()}, true, false);
    EXPECT_TRUE(fs::exists(root / "scripted" / "com.example.App" / "settings.json"));
}

// "set" leaves the variables as the fixture arranged them, pointing at root/config, root/cache and
// root/data. "unset" falls back under the home, which is root here, and a relative value is
// ignored like an unset one. Each case changes the environment for the next, so their order
// matters.
TEST_F(StoreFoldersLive, FollowsXdgFoldersWithHomeFallbacks)
{
    struct Case {
        const char *name;
        const char *value; // nullptr: unset
        fs::path support;
        fs::path cache;
        fs::path group;
    };
    const fs::path home = root;
    const Case cases[] = {
        {"set", "set", root / "config", root / "cache", root / "data" / "g"},
        {"unset", nullptr, home / ".config", home / ".cache", home / ".local" / "share" / "g"},
        {"relative values are ignored", "relative/folder", home / ".config", home / ".cache", home / ".local/share/g"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            if (c.value == nullptr) {
                ::unsetenv(name);
            } else if (std::string_view(c.value) != "set") {
                ::setenv(name, c.value, 1);
            }
        }
        EXPECT_EQ(StoreFolders::applicationSupport(), c.support);
        EXPECT_EQ(StoreFolders::caches(), c.cache);
        EXPECT_EQ(StoreFolders::groupContainer("g"), c.group);
    }
}

// Temporaries named for a process that no longer runs and made two hours old are removed. The app
// folder comes first and then the shared one, and their paths are returned in that order while
// settings.json stays.
TEST_F(StoreFoldersLive, RemovesStaleTemporariesOfBothFolders)
{
    using namespace std::chrono_literals;
    const StoreFolders folders{root / "config" / "app", root / "data" / "group", {}};
    const pid_t gone = goneProcess();
    const fs::path leftovers[] = {folders.app / ownTemporaryName(gone, "abcd1234.settings.json"),
        *folders.shared / ownTemporaryName(gone, "abcd1234.w.json")};
    for (const fs::path &file : leftovers) {
        writeText(file, "{}");
        fs::last_write_time(file, fs::file_time_type::clock::now() - 2h);
    }
    writeText(folders.app / "settings.json", "{}");

    EXPECT_EQ(folders.removeStaleTemporaries(), (std::vector<fs::path>{leftovers[0], leftovers[1]}));
    EXPECT_EQ(fileNames(folders.app), std::set<std::string>{"settings.json"});
    EXPECT_TRUE(fs::is_empty(*folders.shared));
    // A missing app folder with no shared folder gives an empty list.
    EXPECT_TRUE((StoreFolders{root / "none", std::nullopt, {}}).removeStaleTemporaries().empty());
}
