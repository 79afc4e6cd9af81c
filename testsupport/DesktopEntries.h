// Test helpers that write desktop entries and rebuild a folder's MIME cache.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

#include "Platform/ExecLine.h"

extern char **environ;

namespace testsupport
{

/// Writes "<applications>/<id>.desktop" for an application that runs `program` (quoted as the desktop rules want)
/// followed by `execTail`, and opens `mimeTypes`; returns the entry's path.
inline std::filesystem::path writeDesktopEntry(const std::filesystem::path &applications,
    const std::string &id,
    const std::string &name,
    const std::filesystem::path &program,
    const std::string &execTail,
    const std::string &mimeTypes)
{
    std::filesystem::create_directories(applications);
    const std::filesystem::path entry = applications / (id + ".desktop");
    std::ofstream out(entry, std::ios::binary | std::ios::trunc);
    out << "[Desktop Entry]\nType=Application\nName=" << name
        << "\nExec=" << platform::ExecLine::quote(program.string()) << (execTail.empty() ? "" : " " + execTail)
        << "\nMimeType=" << mimeTypes << "\n";
    return entry;
}

/// Rebuilds the folder's mimeinfo.cache, the only way GIO sees the MimeType lines of its entries; false on failure.
inline bool updateDesktopDatabase(const std::filesystem::path &applications)
{
    std::string program = "update-desktop-database";
    std::string folder = applications.string();
    char *argv[] = {program.data(), folder.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testsupport
