// The program's entry: help, scripting actions, handing links to the running instance, or becoming it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform
{
class BusNode;
struct InstanceCall;
} // namespace platform

namespace brantle
{

class AppIntake;

/// The program's entry: prints the help, runs an action on the running instance, hands links to it, or becomes
/// the instance itself (the application with its event loop, the only loop of the program). Returns the exit
/// status.
int appMain(int argc, char **argv);

/// Takes the links of an Open call another process made on the instance's `node`, while the call is handled: a call
/// that can never fit, or finds its caller's room full, is refused at once; its caller is looked at a last time right
/// before `intake` takes the links, and a caller that has left by then has nothing carried out.
void takeHandedLinks(AppIntake &intake, platform::BusNode &node, const platform::InstanceCall &call);

/// The links of the command line as another process must see them: a text that is no link with a scheme but names
/// an existing file (relative to `folder`) becomes that file's file:// link; everything else stays as typed.
std::vector<std::string> linkArguments(const std::vector<std::string> &arguments, const std::filesystem::path &folder);

/// True when whoever started this process started it in the background, for an action, a share or links (it shows
/// nothing of its own then); the variable is removed from the environment either way.
bool takeQuietStart();

/// True when the forwarder that started this process found no running instance just before (the hint names this very
/// process); the hint is removed from the environment either way, so nothing this process starts inherits it.
bool takeNoInstanceHint();

} // namespace brantle
