// Stand-in programs and browsers for tests that record each start's arguments and environment.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport
{

/// A shell script standing in for a program: each start records its environment, its arguments and each argument
/// as a line of a log, under `<folder>/out`; the renames and links keep a reader from ever seeing half a file, and
/// no start's record replaces another's.
struct RecordingProgram {
    std::filesystem::path script; ///< `<folder>/bin/<name>.sh`
    std::filesystem::path out; ///< `<folder>/out`
    std::string name;

    /// The arguments of the last start, each ended by NUL.
    std::filesystem::path argsFile() const { return out / (name + ".args"); }
    /// The environment of the last start, one NAME=value a line.
    std::filesystem::path envFile() const { return out / (name + ".env"); }
    /// Every argument of every start, one a line, in order.
    std::filesystem::path logFile() const { return out / (name + ".log"); }
    /// The arguments of every start so far (in no particular order).
    std::vector<std::vector<std::string>> starts() const;
    /// True when some start got `argument` as one of its arguments.
    bool logged(const std::string &argument) const;
};

/// Writes the recording script `name` under `folder`; it ends with `exitCode`, and is executable unless told not.
RecordingProgram
writeRecorder(const std::filesystem::path &folder, const std::string &name, int exitCode = 0, bool executable = true);

/// A recording program with a desktop entry `<desktopId>.desktop` in `applications` that runs it with `execTail`
/// and opens `mimeTypes` (web links unless told otherwise).
struct RecordingBrowser {
    RecordingProgram program;
    std::filesystem::path desktopFile;
};
RecordingBrowser writeRecordingBrowser(const std::filesystem::path &applications,
    const std::filesystem::path &folder,
    const std::string &desktopId,
    const std::string &name,
    const std::string &mimeTypes = "x-scheme-handler/http;x-scheme-handler/https;",
    const std::string &execTail = "%U");

} // namespace testsupport
