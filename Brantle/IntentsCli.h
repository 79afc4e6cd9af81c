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
        open,
        where,
        pause,
        resume,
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
    bool privateWindow = false;
    bool picker = false;
    std::string error;

    bool operator==(const Command &) const = default;
};

/// Reads the arguments after the program path. A first word naming an action makes an action; "--help", "-h" or
/// "help" asks for the help; anything else is links, where arguments that begin with "--" (launch switches) are
/// left out. Options take their value as the next argument or after "=".
Command parse(const std::vector<std::string> &arguments);

/// The help text, every action with its options.
std::string helpText();

/// Runs an action on the instance at the address (starting the application first when none runs), printing
/// its answer to `out` and its error to `err`; the exit status: 0 done, 1 the action or the bus failed. Needs a
/// Qt application object.
int run(const Command &command, const platform::InstanceAddress &address, std::ostream &out, std::ostream &err);

} // namespace brantle::Cli
