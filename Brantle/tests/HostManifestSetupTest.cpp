// Tests of HostManifestSetup: an installed Brantle's start writes the browsers' host manifests that are missing.
#include "Brantle/app/HostManifestSetup.h"

#include <chrono>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QProcess>

#include "BuildPaths.h"
#include "GantrixKit/Log.h"
#include "testsupport/DesktopEntries.h"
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

// A browser installed for everyone that has never run: only its desktop entry is there.
void installBrowser(const testsupport::TemporaryHome &home, const std::string &desktopId)
{
    testsupport::writeDesktopEntry(home.systemData() / "applications", desktopId, desktopId, "/bin/true", "%U", "");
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
    // only the browsers the test installs are there
    testsupport::TemporaryHome home(testsupport::TemporaryHome::Options{true});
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

    // the user's browsers: Chrome, which has run, and a native Firefox, installed but never run
    fs::create_directories(home.configHome() / "google-chrome");
    installBrowser(home, "firefox");
    const fs::path chrome = home.configHome() / "google-chrome/NativeMessagingHosts/com.gantrix.brantle.json";
    const fs::path firefox = home.root() / ".mozilla/native-messaging-hosts/com.gantrix.brantle.json";
    const fs::path laterFirefox = home.configHome() / "mozilla/native-messaging-hosts/com.gantrix.brantle.json";

    ASSERT_TRUE(start(program));
    for (const fs::path &manifest : {chrome, firefox, laterFirefox}) {
        SCOPED_TRACE(manifest.string());
        ASSERT_TRUE(fs::exists(manifest));
        EXPECT_EQ(nlohmann::json::parse(readText(manifest)).at("path"), (bin / "brantle-native-host").string());
    }
    // the folders Firefox had not made yet are made as it makes them: the user's alone
    for (const fs::path &folder : {home.root() / ".mozilla", home.configHome() / "mozilla"}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }

    // the user changes one by hand; the next start keeps it and writes nothing
    writeText(firefox, R"({"name": "com.gantrix.brantle", "edited": true})");
    const auto before = filesUnder(home.root());
    ASSERT_TRUE(start(program));
    EXPECT_EQ(filesUnder(home.root()), before);

    // a browser installed since then gets its manifest at the next start, the others stay as they are
    installBrowser(home, "chromium");
    ASSERT_TRUE(start(program));
    EXPECT_TRUE(fs::exists(home.configHome() / "chromium/NativeMessagingHosts/com.gantrix.brantle.json"));
    EXPECT_EQ(readText(firefox), before.at(firefox));
}

TEST(HostManifestSetup, QuittingRightAfterTheStartFinishesTheWriterOrSaysWhy)
{
    testsupport::ensureApplication();
    testsupport::TemporaryHome home(testsupport::TemporaryHome::Options{true});
    const fs::path bin = home.root() / "bin";
    fs::create_directories(bin);
    const fs::path program = bin / "brantle-app";
    writeText(program, "");
    installBrowser(home, "chromium");
    struct Case {
        const char *label;
        std::string host; ///< the writer's script; empty: the real one
        std::chrono::milliseconds within;
        std::string logged; ///< empty: nothing
    };
    const Case cases[] = {
        {"the writer finishes", "", HostManifestSetup::finishWithin, ""},
        {"a writer that says nothing", "#!/bin/sh\nexit 3\n", HostManifestSetup::finishWithin, "status 3"},
        {"a writer still running", "#!/bin/sh\nexec sleep 60\n", std::chrono::milliseconds(0), "Brantle quit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(bin / "brantle-native-host");
        if (c.host.empty()) {
            fs::copy_file(fs::path(BRANTLE_BUILD_DIR) / "BrantleNativeHost" / "brantle-native-host",
                bin / "brantle-native-host");
        } else {
            writeText(bin / "brantle-native-host", c.host);
        }
        fs::permissions(bin / "brantle-native-host", fs::perms::owner_all);
        gantrix::Log::clearRecent();
        QProcess *writer = HostManifestSetup::writeMissing(program, "com.gantrix.Brantle", nullptr);
        ASSERT_NE(writer, nullptr);
        // what quitting does, at once
        HostManifestSetup::finish(writer, c.within);
        EXPECT_EQ(writer->state(), QProcess::NotRunning);
        std::string logged;
        for (const auto &entry : gantrix::Log::recentEntries(std::string("com.gantrix.Brantle"))) {
            logged += entry.message;
        }
        if (c.logged.empty()) {
            EXPECT_EQ(logged, "");
            EXPECT_TRUE(fs::exists(home.configHome() / "chromium/NativeMessagingHosts/com.gantrix.brantle.json"));
        } else {
            EXPECT_NE(logged.find("the browsers' host manifests were not all written: "), std::string::npos);
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        }
        delete writer;
    }
}
