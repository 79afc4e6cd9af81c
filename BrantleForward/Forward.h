// The link forwarder the desktop starts for every link: hands links over, else starts or becomes the application.
#pragma once

#include <optional>
#include <string>
#include <vector>

/// The small program the desktop starts for every link. It hands the links of a plain command line to the running
/// instance over the session bus and exits; without an instance it starts the application detached with the links
/// and exits once that took them. Everything else (an action, help, anything unusual) becomes the application
/// itself, with the same arguments, in the same process.
namespace brantle::forward
{

/// The links to hand over for the arguments after the program path, exactly as the application would send them:
/// a link with a scheme as typed, an existing file (a path with "/", relative to `folder`) as its file:// link.
/// None when the application must see the command line itself: no arguments, an option, a bare word (which may be
/// an action), a text that is no plain link, a link that also names an existing file, or a link of the application's
/// own scheme among other texts.
std::optional<std::vector<std::string>> links(const std::vector<std::string> &arguments, const std::string &folder);

/// Holds the quit signals (SIGTERM, SIGINT, SIGHUP) from the program's first instruction: the links it was given are
/// either handed over, or taken by the application this process starts (which is passed the signals that come while
/// this process waits for it) or becomes (which catches the signals held meanwhile).
void holdQuitSignals();

/// The program's entry: hands the links over, or starts the application with them, and returns the exit status (0
/// taken, 1 not taken, said why on stderr), or replaces this process with the application. Returns 1 then only when
/// it could not be started.
int run(int argc, char **argv);

} // namespace brantle::forward
