// A headless KWin for the Wayland tests that need a compositor which prevents focus stealing: it runs on its
// virtual backend with one 1280 x 800 output, in a private runtime folder, as the user the test program runs as
// (an unprivileged one when the tests were started as root, see SwaySession.h).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/CompositorSession.h"

namespace testsupport
{

/// A headless kwin_wayland with a fresh home (no configuration of the machine's user), stopped when destroyed.
class KWinSession : public CompositorSession
{
public:
    KWinSession()
        : KWinSession(std::string())
    {
    }

protected:
    /// A KWin that runs the KWin script `script` (JavaScript) from its start; none when empty. What the script logs
    /// (`console.log`) is in `logText()` as lines "js: ...".
    explicit KWinSession(const std::string &script)
        : CompositorSession("kwin")
    {
        if (!failure().empty()) {
            return;
        }
        if (!script.empty() && !installScript(script)) {
            fail("the KWin script could not be written into " + folder().string());
            return;
        }
        // The installed program carries a file capability (raising its own resource limits); where that
        // capability is outside the bounding set, as in containers, the kernel refuses to run the file at all. A
        // copy without it runs everywhere; the copy keeps the name, which KWin's own platform plugin checks.
        const std::filesystem::path installed = "/usr/bin/kwin_wayland";
        std::error_code error;
        const std::filesystem::path program = folder() / "bin/kwin_wayland";
        std::filesystem::create_directory(folder() / "bin", error);
        if (!std::filesystem::copy_file(installed, program, error)) {
            fail("kwin_wayland is not installed (install the kwin-wayland package): " + error.message());
            return;
        }
        std::filesystem::permissions(program, std::filesystem::perms::owner_all, error);
        // kwin starts the programs it is given once it takes clients, with its display in their variables
        const std::string announce = "sh -c 'echo \"$WAYLAND_DISPLAY\" > " + readyPipe().string() + "'";
        const std::string programText = program.string();
        const char *argv[] = {programText.c_str(),
            "--virtual",
            "--width",
            "1280",
            "--height",
            "800",
            "--socket",
            "wayland-kwin",
            "--no-lockscreen",
            "--no-global-shortcuts",
            "--no-kactivities",
            announce.c_str(),
            nullptr};
        const std::string configHome = (folder() / ".config").string();
        const std::string dataHome = (folder() / ".local/share").string();
        const std::string line = start(
            argv,
            [&configHome, &dataHome] {
                // its own configuration and scripts, none of the test home's
                ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
                ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
                // drawn by the processor into memory: no GPU needed, and less work than emulated OpenGL
                ::setenv("KWIN_COMPOSE", "Q", 1);
                ::unsetenv("QT_QPA_PLATFORM");
                // no session bus of anyone else's: what kwin offers there is no test's business
                ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
                // the tests' keyboard types through KWin's fake input, which KWin otherwise keeps for its own tools
                ::setenv("KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1", 1);
            },
            "kwin-wayland");
        if (!line.empty()) {
            setDisplay(line);
        }
    }

private:
    // A script package in the session's home, turned on in its configuration: KWin loads it as it starts.
    bool installScript(const std::string &script) const
    {
        const std::filesystem::path package = folder() / ".local/share/kwin/scripts/test-script";
        std::error_code error;
        std::filesystem::create_directories(package / "contents/code", error);
        std::filesystem::create_directories(folder() / ".config", error);
        std::ofstream(package / "metadata.json") << R"({"KPlugin": {"Id": "test-script", "Name": "test-script"},)"
                                                 << R"( "X-Plasma-API": "javascript",)"
                                                 << R"( "X-Plasma-MainScript": "code/main.js",)"
                                                 << R"( "KPackageStructure": "KWin/Script"})" << '\n';
        std::ofstream(package / "contents/code/main.js") << script;
        std::ofstream(folder() / ".config/kwinrc") << "[Plugins]\ntest-scriptEnabled=true\n";
        return std::filesystem::exists(package / "contents/code/main.js")
            && std::filesystem::exists(folder() / ".config/kwinrc");
    }
};

} // namespace testsupport
