// Launcher: starts applications and rule scripts with argument vectors, and checks links and scripts.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GantrixKit/Expected.h"
#include "Platform/DesktopApp.h"

namespace platform
{

/// A start's outcome from its error: success for none, else the error (missing, platform or tooLong).
inline gantrix::Expected<void> startOutcome(const std::optional<gantrix::Error> &error)
{
    return error ? gantrix::Expected<void>(*error) : gantrix::Expected<void>();
}

/// The activation tokens of the click that brought a link (the forwarder hands them over with it): what lets the
/// program that opens the link come to the front on Wayland (`token`) and X11 (`startupId`). Empty: none.
struct Activation {
    std::string token; ///< XDG_ACTIVATION_TOKEN
    std::string startupId; ///< DESKTOP_STARTUP_ID

    bool empty() const { return token.empty() && startupId.empty(); }
    /// The "NAME=value" entries a started program's environment gets.
    std::vector<std::string> environment() const;
    /// Only a token a caller could really have been given: 1 to 512 visible ASCII characters; anything else is
    /// dropped (it ends up in an environment, and a NUL or newline would cut or forge entries).
    static std::string checked(std::string_view text);

    bool operator==(const Activation &) const = default;
};

/// Starts other applications and rule scripts; every program gets an argument vector, never a shell line, and an
/// environment without this process's launcher variables.
class Launcher
{
public:
    /// Told once, on the main thread and never before the call returned: success when the program was started,
    /// else the error: missing (no such application or program), tooLong, or platform (it could not be started).
    using Completion = std::function<void(const gantrix::Expected<void> &)>;
    /// Told once on the main thread when a script has ended: true for exit status 0.
    using ScriptEnd = std::function<void(bool ok)>;

    virtual ~Launcher() = default;

    /// Opens links with an application as its desktop entry says; `activate` asks to bring it to the front (best
    /// effort: the desktop decides) and hands it `activation`, which a program started in the background never gets.
    virtual void open(const DesktopApp &app,
        const std::vector<std::string> &uris,
        bool activate,
        const Activation &activation,
        Completion done) = 0;
    /// Starts a new instance of the application's program with these arguments after its own (field codes dropped);
    /// the last argument is the link; `activate` and `activation` as for `open`.
    virtual void launch(const DesktopApp &app,
        const std::vector<std::string> &arguments,
        bool activate,
        const Activation &activation,
        Completion done) = 0;
    /// Runs a script with the link as its argument: an executable file directly, any other readable file through
    /// the shell; output goes to the null device. `ended` is told false at once when the script cannot be started.
    virtual void runScript(const std::string &path, const std::string &link, ScriptEnd ended) = 0;
    /// Holds the `open` requests made from now until `flush`, which makes them together: the links for one
    /// application, alike in `activate` and `activation`, go in as few starts as its entry allows (one start for an
    /// entry that takes several links), each request's completion told its start's outcome. This base holds nothing:
    /// each open is made as it comes.
    virtual void hold() { }
    /// Makes the requests held since `hold`, in the order their applications were first asked, and ends the hold.
    virtual void flush() { }
};

/// True when `text` begins with a scheme and its colon ("https:", "mailto:"): a letter, then letters, digits, "+",
/// "-" or ".". Only such text is handed to a program as a link, so a link can never be read as one of its options.
bool isLinkArgument(std::string_view text);

/// The error of a link argument refused by `isLinkArgument`.
gantrix::Error refusedLink();

/// The argument vector that runs a script with a link: the script itself when executable, else the shell
/// (`shell`), "--" and the script's path, so the shell never reads it as an option; none when the file is not
/// readable or `path` is not absolute.
std::optional<std::vector<std::string>> scriptCommand(const std::string &path,
    const std::string &link,
    bool readable,
    bool executable,
    const std::string &shell);

/// Why `path` cannot be run as a rule's script: none for an absolute path to a regular file (symbolic links
/// followed) that can be read; else the reason, in plain words.
std::optional<std::string> scriptProblem(const std::string &path);

/// The longest single argument a program can be started with: the kernel's limit of one argument (32 pages of
/// 4 KiB) less its terminating NUL.
inline constexpr std::size_t maxArgumentBytes = 128 * 1024 - 1;

/// The tooLong error when `argv` with `environment` cannot start a program: an argument over
/// `maxArgumentBytes`, or both together over the system's limit for a new program (ARG_MAX); none when they fit.
std::optional<gantrix::Error> checkArguments(const std::vector<std::string> &argv,
    const std::vector<std::string> &environment);

/// The shell for scripts that are not executable: "/bin/zsh" when installed, else "/bin/sh".
std::string scriptShell();

/// Starts a program (searched in PATH) with its arguments and without launcher variables, not waiting for it;
/// the error when it could not be started.
std::optional<gantrix::Error> startDetached(const std::vector<std::string> &argv);

/// The launcher of the running desktop, made on first use and shared for the process.
Launcher &liveLauncher();

} // namespace platform
