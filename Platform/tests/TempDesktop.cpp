// The throw-away desktop every Platform test runs in, with a cut-down GNOME schema and a Qt application.
#include "TempDesktop.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "testsupport/DesktopEntries.h"
#include "testsupport/QtApplication.h"
#include "testsupport/RecordingPrograms.h"
#include "testsupport/TemporaryHome.h"

namespace fs = std::filesystem;

namespace TempDesktop
{

namespace
{

std::unique_ptr<testsupport::TemporaryHome> g_home;
std::string g_schemasProblem;

// GNOME's interface schema, cut down, compiled into the home and read into memory with the process's first look at
// schemas; settings live in memory only.
std::string prepareSchemas(const fs::path &folder)
{
    fs::create_directories(folder);
    std::ofstream(folder / "org.gnome.desktop.interface.gschema.xml")
        << "<schemalist><schema id=\"org.gnome.desktop.interface\" path=\"/org/gnome/desktop/interface/\">"
           "<key name=\"enable-animations\" type=\"b\"><default>true</default></key>"
           "<key name=\"gtk-theme\" type=\"s\"><default>'Adwaita'</default></key>"
           "</schema></schemalist>";
    const std::string compile = "glib-compile-schemas '" + folder.string() + "' 2>/dev/null";
    if (std::system(compile.c_str()) != 0) {
        return "glib-compile-schemas is not installed";
    }
    setenv("GSETTINGS_SCHEMA_DIR", folder.c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    GSettingsSchema *schema =
        g_settings_schema_source_lookup(g_settings_schema_source_get_default(), "org.gnome.desktop.interface", TRUE);
    if (!schema) {
        return "this process read its schemas before the tests started";
    }
    g_settings_schema_unref(schema);
    return "";
}

class Environment final : public ::testing::Environment
{
public:
    // once per process, not per repeat of the tests: GIO keeps reading the folders and the desktop name it saw first
    void SetUp() override
    {
        if (!g_home) {
            g_home = std::make_unique<testsupport::TemporaryHome>(testsupport::TemporaryHome::Options{true});
            // a desktop of its own, so a desktop-specific mimeapps.list is one that only a test writes
            setenv("XDG_CURRENT_DESKTOP", "Testdesk:GNOME", 1);
            g_schemasProblem = prepareSchemas(g_home->root() / "schemas");
        }
        for (const fs::path &folder : {g_home->configHome(), g_home->applications(), g_home->cacheHome()}) {
            fs::create_directories(folder);
        }
        testsupport::ensureApplication();
    }
};

[[maybe_unused]] ::testing::Environment *const registered = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

fs::path root()
{
    return g_home->root();
}

fs::path dataHome()
{
    return g_home->dataHome();
}

fs::path configHome()
{
    return g_home->configHome();
}

const std::string &settingsSchemasProblem()
{
    return g_schemasProblem;
}

fs::path folderForThisTest()
{
    const fs::path folder = root() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // empty even when the test ran before in this process (--gtest_repeat)
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

FakeApp
writeFakeApp(const std::string &id, const std::string &name, const std::string &mimeTypes, const std::string &execTail)
{
    const testsupport::RecordingBrowser browser =
        testsupport::writeRecordingBrowser(g_home->applications(), root(), id, name, mimeTypes, execTail);
    return FakeApp{browser.desktopFile, browser.program.script, browser.program.argsFile(), browser.program.envFile()};
}

void updateDatabase()
{
    if (!testsupport::updateDesktopDatabase(g_home->applications())) {
        throw std::runtime_error("update-desktop-database failed");
    }
}

} // namespace TempDesktop
