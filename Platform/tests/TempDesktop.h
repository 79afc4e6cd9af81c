// The throw-away desktop every Platform test runs in: a temporary home, system folders and desktop name.
#pragma once

#include <filesystem>
#include <string>

#include "testsupport/Files.h"
#include "testsupport/WaitUntil.h"

/// The throw-away desktop every Platform test runs in: a temporary home with its own system folders and desktop name
/// (Testdesk:GNOME), set once per process before the
/// first GIO call of the process (GIO reads them once), and a Qt application object for the main queue.
namespace TempDesktop
{

/// The temporary home folder.
std::filesystem::path root();
/// $XDG_DATA_HOME of the tests.
std::filesystem::path dataHome();
/// $XDG_CONFIG_HOME of the tests.
std::filesystem::path configHome();

/// Why GNOME's interface schema (enable-animations, gtk-theme) is not installed in the test desktop; empty when it is.
/// Its settings live in memory for the process.
const std::string &settingsSchemasProblem();

/// A fresh folder under the root named after the running test.
std::filesystem::path folderForThisTest();

/// A fake application: its desktop file, the script its Exec runs and where the script writes what it got.
struct FakeApp {
    std::filesystem::path desktopFile;
    std::filesystem::path script;
    std::filesystem::path argsFile; ///< the arguments, each ended by a NUL byte
    std::filesystem::path envFile; ///< the environment the script saw, one NAME=value a line
};

/// Writes a desktop entry `<id>.desktop` into $XDG_DATA_HOME/applications whose Exec runs a script that records its
/// arguments and environment; `execTail` follows the script's path on the Exec line (such as "%u").
FakeApp
writeFakeApp(const std::string &id, const std::string &name, const std::string &mimeTypes, const std::string &execTail);

/// Rebuilds mimeinfo.cache of the applications folder, through which GIO sees MimeType lines.
void updateDatabase();

using testsupport::readArgs;
using testsupport::readText;
using testsupport::waitUntil;

} // namespace TempDesktop
