#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/DesktopApp.h"

namespace platform
{

/// Why a program was not started.
struct LaunchError {
    enum class Kind {
        missing, ///< the application or its program is not there
        notStarted, ///< the program was there but could not be started
    };
    Kind kind = Kind::notStarted;
    std::string message;

    bool operator==(const LaunchError &) const = default;
};

/// Starts other applications and rule scripts; every program gets an argument vector, never a shell line, and an
/// environment without this process's launcher variables.
class Launcher
{
public:
    /// Told once, on the main thread and never before the call returned: no error when the program was started.
    using Completion = std::function<void(const std::optional<LaunchError> &)>;
    /// Told once on the main thread when a script has ended: true for exit status 0.
    using ScriptEnd = std::function<void(bool ok)>;

    virtual ~Launcher() = default;

    /// Opens links with an application as its desktop entry says; `activate` asks to bring it to the front (best
    /// effort: the desktop decides).
    virtual void open(const DesktopApp &app, const std::vector<std::string> &uris, bool activate, Completion done) = 0;
    /// Starts a new instance of the application's program with these arguments after its own (field codes dropped);
    /// the last argument is the link.
    virtual void
    launch(const DesktopApp &app, const std::vector<std::string> &arguments, bool activate, Completion done) = 0;
    /// Runs a script with the link as its argument: an executable file directly, any other readable file through
    /// the shell; output goes to the null device. `ended` is told false at once when the script cannot be started.
    virtual void runScript(const std::string &path, const std::string &link, ScriptEnd ended) = 0;
};

/// True when `text` begins with a scheme and its colon ("https:", "mailto:"): a letter, then letters, digits, "+",
/// "-" or ".". Only such text is handed to a program as a link, so a link can never be read as one of its options.
bool isLinkArgument(std::string_view text);

/// The error of a link argument refused by `isLinkArgument`.
LaunchError refusedLink();

/// The argument vector that runs a script with a link: the script itself when executable, else the shell
/// (`shell`) with the script's path; none when the file is not readable.
std::optional<std::vector<std::string>> scriptCommand(const std::string &path,
    const std::string &link,
    bool readable,
    bool executable,
    const std::string &shell);

/// The shell for scripts that are not executable: "/bin/zsh" when installed, else "/bin/sh".
std::string scriptShell();

/// Starts a program (searched in PATH) with its arguments and without launcher variables, not waiting for it;
/// the error when it could not be started.
std::optional<LaunchError> startDetached(const std::vector<std::string> &argv);

/// The launcher of the running desktop, made on first use and shared for the process.
Launcher &liveLauncher();

} // namespace platform
