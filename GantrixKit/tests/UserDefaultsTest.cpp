// Tests of UserDefaults: typed values, strict reads, removal, unreadable files and suites.
#include "GantrixKit/UserDefaults.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "GantrixKit/tests/KitTemporaryHome.h"

using gantrix::UserDefaults;
namespace fs = std::filesystem;

namespace
{

// Defaults files in a throw-away home, so nothing touches the real user's files.
class UserDefaultsFile : public gantrix::testing::KitTemporaryHome
{
protected:
    // Returns the whole file text, used to check the exact bytes written.
    static std::string read(const fs::path &file)
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

} // namespace

TEST_F(UserDefaultsFile, StoresEachTypeAndReadsItBackFromTheFile)
{
    // Neither the file nor its two parent folders exist yet. Reads on a missing file return
    // nothing, and no file appears before the first set.
    UserDefaults defaults(root / "a" / "b" / "defaults.json");
    EXPECT_FALSE(defaults.contains("flag"));
    EXPECT_EQ(defaults.boolean("flag"), std::nullopt);
    EXPECT_FALSE(fs::exists(defaults.file()));

    EXPECT_TRUE(defaults.setBool("flag", true));
    EXPECT_TRUE(defaults.setInteger("count", 3));
    EXPECT_TRUE(defaults.setNumber("ratio", 0.5));
    EXPECT_TRUE(defaults.setString("tab", "general/advanced"));
    // A non-finite number is refused and not stored.
    EXPECT_FALSE(defaults.setNumber("bad", std::numeric_limits<double>::infinity()));

    // another value naming the same file sees every change at once
    const UserDefaults again(defaults.file());
    EXPECT_EQ(again.boolean("flag"), true);
    EXPECT_EQ(again.integer("count"), 3);
    // number accepts an integer and widens it.
    EXPECT_EQ(again.number("count"), 3.0);
    EXPECT_EQ(again.number("ratio"), 0.5);
    EXPECT_EQ(again.string("tab"), "general/advanced");
    EXPECT_EQ(again.value("count"), nlohmann::json(3));
    EXPECT_FALSE(again.contains("bad"));
    // Keys are written compact and in sorted order, with / escaped.
    EXPECT_EQ(read(defaults.file()), R"({"count":3,"flag":true,"ratio":0.5,"tab":"general\/advanced"})");
}

TEST_F(UserDefaultsFile, ReadsAreStrictAboutTypes)
{
    // Each read needs the stored JSON type: 1 is not a bool, true is not a number and 5 is not a
    // string. integer accepts 4.0, which has no fraction, but refuses 4.5. contains ignores type.
    std::ofstream(root / "typed.json") << R"({"flag": 1, "count": true, "text": 5, "whole": 4.0, "half": 4.5})";
    const UserDefaults defaults(root / "typed.json");
    EXPECT_EQ(defaults.boolean("flag"), std::nullopt);
    EXPECT_EQ(defaults.integer("count"), std::nullopt);
    EXPECT_EQ(defaults.number("count"), std::nullopt);
    EXPECT_EQ(defaults.string("text"), std::nullopt);
    EXPECT_EQ(defaults.integer("whole"), 4);
    EXPECT_EQ(defaults.integer("half"), std::nullopt);
    EXPECT_TRUE(defaults.contains("flag"));
}

TEST_F(UserDefaultsFile, RemoveDeletesOnlyThatKey)
{
    UserDefaults defaults(root / "d.json");
    ASSERT_TRUE(defaults.setBool("a", true));
    ASSERT_TRUE(defaults.setBool("b", false));
    EXPECT_TRUE(defaults.remove("a"));
    // Removing an absent key still reports success.
    EXPECT_TRUE(defaults.remove("never"));
    EXPECT_FALSE(defaults.contains("a"));
    EXPECT_EQ(defaults.boolean("b"), false);
}

// A set fails rather than replace a file that exists but cannot be read. The folder stays a
// folder, and the locked file keeps its bytes.
TEST_F(UserDefaultsFile, NeverWritesOverAFileItCannotRead)
{
    // a folder where the file should be cannot be read, whoever runs the test
    fs::create_directories(root / "blocked.json");
    UserDefaults blocked(root / "blocked.json");
    EXPECT_FALSE(blocked.setBool("a", true));
    EXPECT_TRUE(fs::is_directory(root / "blocked.json"));

    // Root ignores permission bits, so the locked-file check runs only for other users.
    if (::geteuid() != 0) {
        const fs::path locked = root / "locked.json";
        std::ofstream(locked) << R"({"keep": true})";
        fs::permissions(locked, fs::perms::none);
        UserDefaults defaults(locked);
        EXPECT_EQ(defaults.boolean("keep"), std::nullopt);
        EXPECT_FALSE(defaults.setBool("other", true));
        // Restores owner access so the content can be checked afterwards.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(read(locked), R"({"keep": true})");
    }
}

// Text that is not valid JSON reads as empty. The first set moves that file to one name beginning
// broken.unreadable-, with its content intact, and then writes the new value.
TEST_F(UserDefaultsFile, MovesAnUndecodableFileAside)
{
    const fs::path file = root / "broken.json";
    std::ofstream(file) << "[1, 2";
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.boolean("a"), std::nullopt);
    EXPECT_TRUE(defaults.setBool("a", true));
    EXPECT_EQ(defaults.boolean("a"), true);
    int movedAside = 0;
    for (const auto &entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("broken.unreadable-")) {
            ++movedAside;
            EXPECT_EQ(read(entry.path()), "[1, 2");
        }
    }
    EXPECT_EQ(movedAside, 1);
}

TEST_F(UserDefaultsFile, SuitesNameTheirFiles)
{
    EXPECT_EQ(UserDefaults::standard("com.gantrix.Brantle").file(),
        root / "config" / "com.gantrix.Brantle" / "defaults.json");
    struct Case {
        std::string name;
        std::optional<fs::path> file;
    };
    // An absolute name is used as a path with .json added. A plain name goes under
    // root/config/<name>/defaults.json. Empty, dot, dot-dot and relative paths are refused.
    const Case cases[] = {
        {(root / "state" / "defaults").string(), root / "state" / "defaults.json"},
        {"group.example", root / "config" / "group.example" / "defaults.json"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"relative/path", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto suite = UserDefaults::suite(c.name);
        ASSERT_EQ(suite.has_value(), c.file.has_value());
        if (suite) {
            EXPECT_EQ(suite->file(), *c.file);
        }
    }
}
