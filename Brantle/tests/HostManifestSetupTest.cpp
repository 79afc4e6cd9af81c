// Tests of HostManifestSetup: an installed Brantle's start writes the browsers' host manifests that are missing.
#include "Brantle/app/HostManifestSetup.h"

#include <filesystem>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QProcess>

#include "BuildPaths.h"
#include "testsupport/Files.h"
#include "testsupport/QtApplication.h"
#include "testsupport/TemporaryHome.h"

namespace fs = std::filesystem;
using namespace brantle;
using testsupport::readText;
using testsupport::writeText;

namespace
{

// Every file under `folder` with its text.
std::map<fs::path, std::string> filesUnder(const fs::path &folder)
{
    std::map<fs::path, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path()] = readText(entry.path());
        }
    }
    return files;
}

// One start of the installed program: the host it starts has ended.
bool start(const fs::path &program)
{
    QProcess *host = HostManifestSetup::writeMissing(program, "com.gantrix.Brantle", nullptr);
    if (host == nullptr) {
        return false;
    }
    const bool ended = host->waitForFinished(-1) && host->exitCode() == 0;
    delete host;
    return ended;
}

} // namespace

TEST(HostManifestSetup, AFirstStartAfterAStagedInstallWritesTheManifestsAndASecondChangesNothing)
{
    testsupport::ensureApplication();
    testsupport::TemporaryHome home;
    // what a package installs (DESTDIR): the programs side by side, and nothing in the user's folders
    const fs::path bin = home.root() / "stage" / "usr" / "bin";
    fs::create_directories(bin);
    fs::copy_file(fs::path(BRANTLE_BUILD_DIR) / "BrantleNativeHost" / "brantle-native-host",
        bin / "brantle-native-host");
    fs::permissions(bin / "brantle-native-host", fs::perms::owner_all);
    const fs::path program = bin / "brantle-app";
    writeText(program, "");
    // a build tree keeps the host elsewhere: nothing to start there
    EXPECT_EQ(HostManifestSetup::hostBeside(fs::path(BRANTLE_BUILD_DIR) / "Brantle" / "brantle-app"), std::nullopt);
    ASSERT_EQ(HostManifestSetup::hostBeside(program), bin / "brantle-native-host");

    // the user's browsers: Chrome and a native Firefox
    fs::create_directories(home.configHome() / "google-chrome");
    fs::create_directories(home.root() / ".mozilla");
    const fs::path chrome = home.configHome() / "google-chrome/NativeMessagingHosts/com.gantrix.brantle.json";
    const fs::path firefox = home.root() / ".mozilla/native-messaging-hosts/com.gantrix.brantle.json";

    ASSERT_TRUE(start(program));
    for (const fs::path &manifest : {chrome, firefox}) {
        SCOPED_TRACE(manifest.string());
        ASSERT_TRUE(fs::exists(manifest));
        EXPECT_EQ(nlohmann::json::parse(readText(manifest)).at("path"), (bin / "brantle-native-host").string());
    }

    // the user changes one by hand; the next start keeps it and writes nothing
    writeText(firefox, R"({"name": "com.gantrix.brantle", "edited": true})");
    const auto before = filesUnder(home.root());
    ASSERT_TRUE(start(program));
    EXPECT_EQ(filesUnder(home.root()), before);

    // a browser set up since then gets its manifest at the next start, the others stay as they are
    fs::create_directories(home.configHome() / "chromium");
    ASSERT_TRUE(start(program));
    EXPECT_TRUE(fs::exists(home.configHome() / "chromium/NativeMessagingHosts/com.gantrix.brantle.json"));
    EXPECT_EQ(readText(firefox), before.at(firefox));
}
