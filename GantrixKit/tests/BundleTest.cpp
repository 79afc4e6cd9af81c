// Tests of Bundle: resources, language folders, finding library bundles and the main bundle.
#include "GantrixKit/Bundle.h"

#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "BuildPaths.h"

namespace fs = std::filesystem;

namespace
{

// Builds a throwaway bundle "Kit" with two language folders, nested resources, a plain file named
// fake.lproj that must not count as a language, and outside.txt beside Kit for escape attempts.
class BundleFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "bundle-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place and creates the folder, so pattern then holds the
        // new folder's path.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "Kit" / "de.lproj");
        fs::create_directories(root / "Kit" / "en.lproj");
        fs::create_directories(root / "Kit" / "data");
        std::ofstream(root / "Kit" / "en.lproj" / "Localizable.json") << "{}";
        std::ofstream(root / "Kit" / "catalog.json") << "{}";
        std::ofstream(root / "Kit" / "data" / "list.json") << "[]";
        std::ofstream(root / "Kit" / "fake.lproj") << "not a folder";
        std::ofstream(root / "outside.txt") << "secret";
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
};

// Restores the main bundle's information after a test changes it.
class BundleMainInfo : public ::testing::Test
{
protected:
    // Saved before and restored after, so info registered by one test does not leak into the next.
    void SetUp() override { saved = gantrix::Bundle::mainInfo(); }
    void TearDown() override { gantrix::Bundle::registerMainInfo(saved); }

    nlohmann::json saved;
};

} // namespace

TEST_F(BundleFolder, ResourceStaysInsideTheFolder)
{
    const gantrix::Bundle bundle(root / "Kit");
    struct Case {
        std::string name;
        bool found;
    };
    // ".." that stays inside Kit is accepted; leaving Kit by ".." or by an absolute path, naming a
    // folder, or an empty name gives nothing.
    const Case cases[] = {
        {"catalog.json", true},
        {"en.lproj/Localizable.json", true},
        {"data/list.json", true},
        {"data/../catalog.json", true},
        {"missing.json", false},
        {"data", false},
        {"", false},
        {"../outside.txt", false},
        {"data/../../outside.txt", false},
        {(root / "outside.txt").string(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<fs::path> path = bundle.resource(c.name);
        ASSERT_EQ(path.has_value(), c.found);
        if (c.found) {
            // equivalent compares the files themselves, so the returned path may be spelled
            // differently, e.g. without the "data/.." step.
            EXPECT_TRUE(fs::equivalent(*path, root / "Kit" / fs::path(c.name)));
        }
    }
}

TEST_F(BundleFolder, LocalizationsAreTheLprojFolders)
{
    // Only real folders ending in ".lproj" count, in sorted order; a missing bundle folder gives
    // an empty list rather than an error.
    EXPECT_EQ(gantrix::Bundle(root / "Kit").localizations(), (std::vector<std::string>{"de", "en"}));
    EXPECT_TRUE(gantrix::Bundle(root / "missing").localizations().empty());
}

TEST(Bundle, FindsEachLibrarysResourceFolder)
{
    for (const std::string library : {"GantrixKit", "BrantleCore"}) {
        SCOPED_TRACE(library);
        const std::optional<gantrix::Bundle> bundle = gantrix::Bundle::find(library);
        ASSERT_TRUE(bundle.has_value());
        EXPECT_EQ(bundle->folder().filename(), "Resources");
        EXPECT_EQ(bundle->folder().parent_path().filename(), library);

        // the installed place follows the place found relative to the executable and the source tree
        const std::vector<fs::path> candidates = gantrix::Bundle::candidates(library);
        // Exactly four places are searched; the fourth is not checked here.
        ASSERT_EQ(candidates.size(), 4U);
        EXPECT_EQ(candidates[0].parent_path().filename(), "brantle");
        EXPECT_EQ(candidates[1], bundle->folder());
        // BRANTLE_INSTALL_DATADIR comes from BuildPaths.h, the installed data folder of the build.
        EXPECT_EQ(candidates[2], fs::path(BRANTLE_INSTALL_DATADIR) / library);
    }
    EXPECT_FALSE(gantrix::Bundle::find("NoSuchLibrary").has_value());
}

TEST(Bundle, KitResourceBundleIsFoundOnce)
{
    const gantrix::Bundle &first = gantrix::kitResourceBundle();
    // The same address on both calls shows the bundle is looked up once and kept.
    EXPECT_EQ(&first, &gantrix::kitResourceBundle());
    EXPECT_EQ(first, gantrix::Bundle::find("GantrixKit"));
}

TEST(BundleDeathTest, MissingBundleStopsWithItsName)
{
    // The threadsafe style re-runs the test binary for the dying child instead of forking the
    // current state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected message names the library twice, joined by an underscore; EXPECT_DEATH matches
    // it as a regular expression against the child's error output.
    EXPECT_DEATH(gantrix::Bundle::require("NoSuchLibrary"), "unable to find bundle named NoSuchLibrary_NoSuchLibrary");
}

TEST_F(BundleMainInfo, RegisteredInfoGivesTheIdentifier)
{
    struct Case {
        std::string name;
        nlohmann::json info;
        std::optional<std::string> identifier;
    };
    // Only a non-empty string under CFBundleIdentifier gives an identifier; info that is not an
    // object still leaves mainInfo an object.
    const Case cases[] = {
        {"identifier",
            {{"CFBundleIdentifier", "com.gantrix.Brantle"}, {"GXSupportEmail", "a@b.c"}},
            "com.gantrix.Brantle"},
        {"empty identifier", {{"CFBundleIdentifier", ""}}, std::nullopt},
        {"number", {{"CFBundleIdentifier", 7}}, std::nullopt},
        {"no identifier", {{"CFBundleName", "Brantle"}}, std::nullopt},
        {"not an object", nlohmann::json::array({"CFBundleIdentifier"}), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gantrix::Bundle::registerMainInfo(c.info);
        EXPECT_EQ(gantrix::Bundle::mainIdentifier(), c.identifier);
        EXPECT_TRUE(gantrix::Bundle::mainInfo().is_object());
    }
    // Registering again replaces the info, so the identifier from the cases is gone and only the
    // new key is read back.
    gantrix::Bundle::registerMainInfo({{"GXSupportEmail", "a@b.c"}});
    EXPECT_EQ(gantrix::Bundle::mainInfo().at("GXSupportEmail"), "a@b.c");
}

TEST(Bundle, MainBundleIsTheExecutablesFolder)
{
    // The main bundle is the folder holding the test executable itself.
    EXPECT_TRUE(fs::exists(gantrix::Bundle::main().folder() / "GantrixKitTests"));
}
