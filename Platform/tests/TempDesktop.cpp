#include "TempDesktop.h"

#include <memory>
#include <stdexcept>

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

class Environment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_home = std::make_unique<testsupport::TemporaryHome>(testsupport::TemporaryHome::Options{true});
        for (const fs::path &folder : {g_home->configHome(), g_home->applications(), g_home->cacheHome()}) {
            fs::create_directories(folder);
        }
        testsupport::ensureApplication();
    }

    void TearDown() override { g_home.reset(); }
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

fs::path folderForThisTest()
{
    const fs::path folder = root() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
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
