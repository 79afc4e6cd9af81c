// File helpers for the store tests: reading, writing and listing files, ended processes, temp names.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include <sys/wait.h>
#include <unistd.h>

#include "GantrixKit/Bundle.h"

namespace gantrix::testing
{

/// The whole content of a file ("" when it cannot be read).
inline std::string readText(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// Replaces a file's content, creating its folders.
inline void writeText(const std::filesystem::path &path, std::string_view text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

/// The names in a folder.
inline std::set<std::string> fileNames(const std::filesystem::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

/// The id of a process that has ended (a child that exited at once and was reaped).
inline pid_t goneProcess()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

/// A temporary name as this program's atomic writes give them: written by `pid`, then `rest` (random part, name).
inline std::string ownTemporaryName(long pid, std::string_view rest)
{
    return ".gantrix-temp." + Bundle::mainIdentifier().value_or(std::string(Bundle::fallbackIdentifier)) + "."
        + std::to_string(pid) + "." + std::string(rest);
}

} // namespace gantrix::testing
