// Tests of BrowserExtension: the shipped folder, exporting a fresh copy in the own scheme, and failures.
#include "Brantle/model/BrowserExtension.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testsupport/Files.h"
#include "testsupport/TemporaryHome.h"

namespace fs = std::filesystem;
namespace BrowserExtension = brantle::BrowserExtension;

namespace
{

std::size_t occurrences(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

std::vector<std::string> filesBelow(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(BrowserExtension, ShippedFolderIsAnExtensionThatWritesTheSchemeQuoted)
{
    const auto folder = BrowserExtension::resourceFolder();
    ASSERT_TRUE(folder.has_value());
    const auto manifest = nlohmann::json::parse(testsupport::readText(*folder / "manifest.json"));
    EXPECT_EQ(manifest.at("manifest_version"), 3);
    EXPECT_EQ(manifest.at("background").at("service_worker"), "background.js");
    EXPECT_EQ(manifest.at("background").at("scripts"), nlohmann::json::array({"background.js"}));
    for (const auto &[size, icon] : manifest.at("icons").items()) {
        EXPECT_TRUE(fs::is_regular_file(*folder / icon.get<std::string>())) << size;
    }
    // the export reaches the scheme only right after a double quote
    const std::string script = testsupport::readText(*folder / "background.js");
    EXPECT_GT(occurrences(script, "\"brantle://"), 0U);
    EXPECT_EQ(occurrences(script, "brantle://"), occurrences(script, "\"brantle://"));
    EXPECT_NE(script.find("\"com.gantrix.brantle\""), std::string::npos) << "the native host's name";
}

TEST(BrowserExtension, ExportReplacesTheFolderWithAFreshCopyInTheOwnScheme)
{
    testsupport::TemporaryHome home;
    const fs::path resource = home.root() / "resources/BrowserExtension";
    testsupport::writeText(resource / "background.js", "x=\"brantle://open\"; y=brantle://a; z='brantle://b'");
    testsupport::writeText(resource / "icons/icon.png", "png");
    const fs::path target = home.root() / "app/Browser Extension";
    std::vector<std::vector<fs::path>> revealed;
    const auto reveal = [&revealed](const std::vector<fs::path> &paths) {
        revealed.push_back(paths);
    };

    BrowserExtension::exportTo(resource, target, "zap", reveal);
    EXPECT_EQ(testsupport::readText(target / "background.js"), "x=\"zap://open\"; y=brantle://a; z='brantle://b'");
    testsupport::writeText(target / "added by the user.txt", "gone at the next export");
    testsupport::writeText(target / "background.js", "damaged");

    BrowserExtension::exportTo(resource, target, "brantle", reveal);
    EXPECT_EQ(filesBelow(target), (std::vector<std::string>{"background.js", "icons", "icons/icon.png"}));
    EXPECT_EQ(testsupport::readText(target / "background.js"), testsupport::readText(resource / "background.js"));
    EXPECT_EQ(revealed, (std::vector<std::vector<fs::path>>(2, {target})));
}

TEST(BrowserExtension, ExportWithoutAResourceDoesNothingAndFailuresStillReveal)
{
    testsupport::TemporaryHome home;
    const fs::path target = home.root() / "app/Browser Extension";
    int reveals = 0;
    const auto reveal = [&reveals](const std::vector<fs::path> &) {
        ++reveals;
    };
    BrowserExtension::exportTo(std::nullopt, target, "brantle", reveal);
    EXPECT_EQ(reveals, 0);
    EXPECT_FALSE(fs::exists(target.parent_path()));

    // a resource without a script, into a place where no folder can be made: nothing copies, the place is shown
    testsupport::writeText(home.root() / "resources/BrowserExtension/manifest.json", "{}");
    testsupport::writeText(home.root() / "app", "a file where the folder belongs");
    BrowserExtension::exportTo(home.root() / "resources/BrowserExtension", target, "brantle", reveal);
    EXPECT_EQ(reveals, 1);
    EXPECT_FALSE(fs::exists(target));
}
