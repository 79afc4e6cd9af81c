#include "TempDesktop.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "testsupport/DesktopEntries.h"

namespace fs = std::filesystem;

namespace TempDesktop
{

namespace
{

fs::path g_root;

class Environment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "platform-tests-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        g_root = pattern;
        const std::vector<std::pair<const char *, fs::path>> folders{
            {"HOME", g_root / "home"},
            {"XDG_CONFIG_HOME", g_root / "config"},
            {"XDG_DATA_HOME", g_root / "data"},
            {"XDG_CACHE_HOME", g_root / "cache"},
            {"XDG_DATA_DIRS", g_root / "system-data"},
            {"XDG_CONFIG_DIRS", g_root / "system-config"},
            {"XDG_RUNTIME_DIR", g_root / "runtime"},
        };
        for (const auto &[name, folder] : folders) {
            fs::create_directories(folder / (std::string_view(name) == "XDG_DATA_HOME" ? "applications" : ""));
            setenv(name, folder.c_str(), 1);
        }
        fs::permissions(g_root / "runtime", fs::perms::owner_all);
        unsetenv("XDG_CURRENT_DESKTOP");
        setenv("GANTRIX_TEST_DESKTOP", "1", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
    }

    void TearDown() override
    {
        m_app.reset();
        std::error_code ec;
        fs::remove_all(g_root, ec);
    }

private:
    int m_argc = 1;
    char m_name[16] = "PlatformTests";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

[[maybe_unused]] ::testing::Environment *const registered = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

fs::path root()
{
    return g_root;
}

fs::path dataHome()
{
    return g_root / "data";
}

fs::path configHome()
{
    return g_root / "config";
}

fs::path folderForThisTest()
{
    const fs::path folder = g_root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder);
    return folder;
}

FakeApp
writeFakeApp(const std::string &id, const std::string &name, const std::string &mimeTypes, const std::string &execTail)
{
    FakeApp app;
    const fs::path bin = g_root / "bin";
    fs::create_directories(bin);
    app.script = bin / (id + ".sh");
    app.argsFile = bin / (id + ".args");
    app.envFile = bin / (id + ".env");
    {
        std::ofstream script(app.script);
        // the environment first, then the arguments through a rename, so a reader never sees half a file
        script << "#!/bin/sh\n"
               << "env > '" << app.envFile.string() << "'\n"
               << "printf '%s\\0' \"$@\" > '" << app.argsFile.string() << ".tmp'\n"
               << "mv '" << app.argsFile.string() << ".tmp' '" << app.argsFile.string() << "'\n";
    }
    fs::permissions(app.script, fs::perms::owner_all);
    app.desktopFile =
        testsupport::writeDesktopEntry(dataHome() / "applications", id, name, app.script, execTail, mimeTypes);
    return app;
}

void updateDatabase()
{
    if (!testsupport::updateDesktopDatabase(dataHome() / "applications")) {
        throw std::runtime_error("update-desktop-database failed");
    }
}

std::vector<std::string> readArgs(const fs::path &file)
{
    const std::string raw = readText(file);
    std::vector<std::string> args;
    std::string::size_type start = 0;
    while (start < raw.size()) {
        const auto end = raw.find('\0', start);
        if (end == std::string::npos) {
            break;
        }
        args.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

std::string readText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace TempDesktop
