// The program's main: registers the compiled-in application info and runs appMain.
#include <csignal>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Brantle/intake/AppMain.h"
#include "GantrixKit/Bundle.h"
#include "Platform/ProcessEnvironment.h"
#include "Platform/QuitSignals.h"

// Brantle/Resources/Info.json, compiled in.
extern const char *const brantleInfoJson;

namespace
{

// From its first instruction the program owns the links it is given: a quit waits until they are handed on. Run
// before any library's own start-up code, so only the loader comes before it.
void catchAtStart(int, char **, char **)
{
    platform::QuitSignals::catchEarly();
}

[[gnu::section(".preinit_array"), gnu::used]] void (*atStart)(int, char **, char **) = &catchAtStart;

} // namespace

int main(int argc, char **argv)
{
    // a write past the user's file-size limit fails (and is said) instead of ending the program with its links
    std::signal(SIGXFSZ, SIG_IGN);
    // a session bus lost midway ends the program through its quit, never by the bus library aborting a call; the
    // programs it starts don't get the setting
    platform::ProcessEnvironment::setForThisProcess("DBUS_FATAL_WARNINGS", "0");
    gantrix::Bundle::registerMainInfo(nlohmann::json::parse(brantleInfoJson));
    return brantle::appMain(argc, argv);
}
