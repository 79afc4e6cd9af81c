#include "SeamTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace fs = std::filesystem;

namespace SeamTestSupport
{

namespace
{

// XDG_DATA_DIRS stays: the shared MIME database lives there and nothing is written to it.
constexpr const char *variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_DIRS"};

} // namespace

void ensureApplication()
{
    if (QCoreApplication::instance()) {
        return;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "GantrixUITests";
    static char *argv[] = {name, nullptr};
    // kept to the end of the process: destroyed at exit it would outlive Qt's own globals (icons, fonts)
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

TempHome::TempHome()
{
    std::string pattern = (fs::temp_directory_path() / "seam-tests-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    m_root = pattern;
    for (const char *name : variables) {
        const char *value = std::getenv(name);
        m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        const fs::path folder = m_root / name;
        fs::create_directories(folder);
        setenv(name, folder.c_str(), 1);
    }
    setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
}

TempHome::~TempHome()
{
    for (const auto &[name, value] : m_saved) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

} // namespace SeamTestSupport
