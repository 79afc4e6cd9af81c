// The command line: links to hand over or a scripting action asked of the running instance.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{
struct InstanceAddress;
}

/// The command line of the program: links to hand over, or one of the scripting actions, which it asks of the
/// running instance over the session bus.
namespace brantle::Cli
{

/// What the command line asks for.
struct Command {
    /// The kinds of request.
    enum class Kind {
        /// Hand links and files over (none: start or reopen the application).
        links,
        help,
        version,
        open,
        where,
        pause,
        resume,
        openClipboard,
        newRule,
        browsers,
        /// The command line cannot be read; `error` says why.
        usageError,
    };
    Kind kind = Kind::links;
    /// The links and files to hand over, as typed (launch switches left out).
    std::vector<std::string> links;
    /// The link of open and where.
    std::string link;
    std::optional<std::string> browser;
    std::optional<std::string> profile;
    std::optional<std::string> site;
    std::optional<std::string> fromApp;
    bool picker = false;
    /// The session's start at login (the autostart entry's switch): a start without links shows nothing.
    bool atLogin = false;
    std::string error;

    bool operator==(const Command &) const = default;
};

/// Reads the arguments after the program path. A first word naming an action makes an action; "--help", "-h" or
/// "help" asks for the help, "--version" for the version; anything else is texts to hand over, where the launch
/// switches the program knows are left out: each text is judged on its own when it is handed over (a link with a
/// scheme or an existing file goes, any other is dropped and named). Any other option is a usage error; after "--"
/// nothing is an option (an action's text there is its link, judged as any other). Options take their value as the
/// next argument or after "=".
Command parse(const std::vector<std::string> &arguments);

/// Whether the text is a link with a scheme ("https://a.example", "mailto:a@b.c").
bool isLink(std::string_view text);

/// The identifier `brantle browsers` prints for what the user typed: that identifier itself, a desktop-file ID
/// ("firefox-esr", "chromium.desktop") or the browser's name, in that order; nothing when none matches.
/// `browsers` holds identifier and name pairs.
std::optional<std::string> browserId(std::string_view typed,
    const std::vector<std::pair<std::string, std::string>> &browsers);

/// The help text, every action with its options.
std::string helpText();

/// Runs an action on the instance at the address (starting the application first when none runs), printing
/// its answer to `out` and its error to `err`; the exit status: 0 done, 1 the action or the bus failed. Needs a
/// Qt application object.
int run(const Command &command, const platform::InstanceAddress &address, std::ostream &out, std::ostream &err);

} // namespace brantle::Cli
