// Writes recording shell scripts and browsers that log each start's arguments and environment.
#include "testsupport/RecordingPrograms.h"

#include <system_error>

#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"

namespace fs = std::filesystem;

namespace testsupport
{

namespace
{

const std::string startPrefix = ".start-";

} // namespace

std::vector<std::vector<std::string>> RecordingProgram::starts() const
{
    std::vector<std::vector<std::string>> found;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(out, error)) {
        const std::string file = entry.path().filename().string();
        if (file.starts_with(name + startPrefix) && !file.ends_with(".tmp")) {
            found.push_back(readArgs(entry.path()));
        }
    }
    return found;
}

bool RecordingProgram::logged(const std::string &argument) const
{
    const std::string text = "\n" + readText(logFile());
    return text.find("\n" + argument + "\n") != std::string::npos;
}

RecordingProgram writeRecorder(const fs::path &folder, const std::string &name, int exitCode, bool executable)
{
    RecordingProgram program{folder / "bin" / (name + ".sh"), folder / "out", name};
    fs::create_directories(program.out);
    const std::string base = (program.out / name).string();
    // the process number sits outside the quotes, so concurrent runs never share a temporary file
    writeText(program.script,
        "#!/bin/sh\n"
        "env > '"
            + base + ".env.'$$'.tmp' && mv '" + base + ".env.'$$'.tmp' '" + base
            + ".env'\n"
              "printf '%s\\0' \"$@\" > '"
            + base
            + ".'$$'.tmp'\n"
              "cp '"
            + base + ".'$$'.tmp' '" + base + startPrefix + "'$$'.tmp' && mv '" + base + startPrefix + "'$$'.tmp' '"
            + base + startPrefix
            + "'$$''\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
            + base
            + ".log'; done\n"
              "mv '"
            + base + ".'$$'.tmp' '" + base
            + ".args'\n"
              "exit "
            + std::to_string(exitCode) + "\n");
    fs::permissions(program.script, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return program;
}

RecordingBrowser writeRecordingBrowser(const fs::path &applications,
    const fs::path &folder,
    const std::string &desktopId,
    const std::string &name,
    const std::string &mimeTypes,
    const std::string &execTail)
{
    RecordingBrowser browser;
    browser.program = writeRecorder(folder, desktopId);
    browser.desktopFile = writeDesktopEntry(applications, desktopId, name, browser.program.script, execTail, mimeTypes);
    return browser;
}

} // namespace testsupport
