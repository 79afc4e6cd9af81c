// Writing the user's own desktop entry for a program that was never installed.
#include "Platform/UserDesktopEntry.h"

#include <filesystem>
#include <sstream>

#include <glib.h>

#include "GantrixKit/Copy.h"
#include "GantrixKit/FileIO.h"
#include "Platform/ChildStart.h"
#include "Platform/ExecLine.h"
#include "Platform/PlatformError.h"

namespace platform::UserDesktopEntry
{

namespace fs = std::filesystem;

// Works line by line, and every output line ends in '\n', the last one too, even when `entry` had
// none.
std::string pointedAt(const std::string &entry, const std::string &name, const std::string &program)
{
    std::istringstream lines(entry);
    std::string out;
    std::string line;
    while (std::getline(lines, line)) {
        for (const std::string key : {"Exec=", "TryExec="}) {
            const std::string head = key + name;
            // The name must be followed by the line's end or a space: with name "app", "Exec=app
            // %U" becomes the quoted full path plus " %U", while "Exec=application" is left alone.
            if (line.starts_with(head) && (line.size() == head.size() || line[head.size()] == ' ')) {
                // TryExec is a plain path; Exec's program follows the Exec line's quoting
                line = key + (key == "Exec=" ? ExecLine::quote(program) : program) + line.substr(head.size());
                break;
            }
        }
        out += line + '\n';
    }
    return out;
}

gantrix::Expected<std::string> install(const std::string &desktopId, const std::string &entry)
{
    // Rejects ids that would be empty or reach outside the applications folder.
    if (desktopId.empty() || desktopId.find('/') != std::string::npos || desktopId.find("..") != std::string::npos) {
        return platformError(gantrix::Copy::Desktop::notADesktopId(desktopId));
    }
    const fs::path folder = fs::path(g_get_user_data_dir()) / "applications";
    const fs::path path = folder / (desktopId + ".desktop");
    try {
        // A failed write surfaces as `filesystem_error` and becomes the platform error; the
        // database is not refreshed then.
        gantrix::writeFileAtomically(path, entry);
    } catch (const fs::filesystem_error &error) {
        return platformError(gantrix::Copy::Desktop::cannotWrite(path.string(), error.code().message()));
    }
    // `g_spawn_sync` takes non-const strings; `folder` outlives the call, so its `c_str()` stays
    // valid.
    gchar *argv[] = {const_cast<gchar *>("update-desktop-database"),
        const_cast<gchar *>("-q"),
        const_cast<gchar *>(folder.c_str()),
        nullptr};
    gint status = 0;
    GError *error = nullptr;
    if (!g_spawn_sync(
            nullptr,
            argv,
            nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
            [](gpointer) {
                // Runs in the child between fork and exec.
                resetSignalsForProgram();
            },
            nullptr,
            nullptr,
            nullptr,
            &status,
            &error)
        || !g_spawn_check_wait_status(status, nullptr)) {
        // `error` is set only when the spawn itself failed; a program that ran but exited badly
        // gets the generic message.
        const std::string why = error ? error->message : gantrix::Copy::Desktop::programFailed();
        g_clear_error(&error);
        return platformError(gantrix::Copy::Desktop::cannotRefreshDatabase(folder.string(), why));
    }
    // Reached only once both the write and the refresh succeeded; when the refresh fails, the
    // written file stays but the error is returned.
    return path.string();
}

} // namespace platform::UserDesktopEntry
