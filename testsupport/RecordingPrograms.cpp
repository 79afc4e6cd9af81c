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
    const std::string q = "'" + base; // the quoted base, closed by each line after its own suffix
    const std::string start = q + startPrefix;
    // the process number sits outside the quotes, so concurrent runs never share a temporary file; it comes back
    // once the numbers wrap, so each start's record takes the first free name (a hard link never replaces a file)
    const std::vector<std::string> lines{
        "#!/bin/sh",
        "env > " + q + ".env.'$$'.tmp' && mv " + q + ".env.'$$'.tmp' " + q + ".env'",
        "printf '%s\\0' \"$@\" > " + q + ".'$$'.tmp'",
        "cp " + q + ".'$$'.tmp' " + start + "'$$'.tmp' || exit 1",
        "n=0",
        "until ln " + start + "'$$'.tmp' " + start + "'$$-$n 2>/dev/null; do",
        "  n=$((n + 1)); [ $n -lt 1000 ] || exit 1",
        "done",
        "rm -f " + start + "'$$'.tmp'",
        "for a in \"$@\"; do printf '%s\\n' \"$a\" >> " + q + ".log'; done",
        "mv " + q + ".'$$'.tmp' " + q + ".args'",
        "exit " + std::to_string(exitCode),
    };
    std::string text;
    for (const std::string &line : lines) {
        text += line + "\n";
    }
    writeText(program.script, text);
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
