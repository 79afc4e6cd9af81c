// Helpers of the widget tests: the Qt application, temporary folders, renamed writes and palettes.
#include "BrantleWidget/tests/WidgetTestSupport.h"

#include <fstream>

#include <unistd.h>

#include <QApplication>

namespace fs = std::filesystem;

namespace brantle::test
{

// Creates a QApplication only when no Qt application object exists yet, so several tests in one
// process share one.
void ensureApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        // The arguments are static because QApplication keeps referring to argc and argv for as
        // long as it lives, and it lives here until the process ends.
        static int argc = 1;
        static char name[] = "BrantleWidgetTests";
        static char *argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }
}

fs::path freshFolder(const std::string &name)
{
    // The process id keeps parallel test processes apart, for example
    // /tmp/brantle-widget-tests-4242/x11 for "x11" in process 4242.
    const fs::path folder = fs::temp_directory_path() / ("brantle-widget-tests-" + std::to_string(::getpid())) / name;
    // Clears what an earlier test with the same name left behind; both calls throw on failure.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void replaceFile(const fs::path &file, const std::string &text)
{
    // The temporary file sits in the same folder, so the rename stays on one file system and
    // readers see either the old text or all of the new.
    const fs::path temporary = file.parent_path() / (".new-" + file.filename().string());
    // The unnamed stream is flushed and closed at the end of this statement, before the rename.
    std::ofstream(temporary, std::ios::binary | std::ios::trunc) << text;
    fs::rename(temporary, file);
}

QPalette appearance(bool dark)
{
    QPalette palette;
    const QColor window = dark ? QColor(0x24, 0x24, 0x24) : QColor(0xfa, 0xfa, 0xfa);
    const QColor text = dark ? QColor(0xff, 0xff, 0xff) : QColor(0x1e, 0x1e, 0x1e);
    palette.setColor(QPalette::Window, window);
    // Base and Text take the same colours as Window and WindowText.
    palette.setColor(QPalette::Base, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    return palette;
}

} // namespace brantle::test
