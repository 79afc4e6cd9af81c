// The program's main: registers the compiled-in application info and runs appMain.
#include <nlohmann/json.hpp>

#include "Brantle/intake/AppMain.h"
#include "GantrixKit/Bundle.h"

// Brantle/Resources/Info.json, compiled in.
extern const char *const brantleInfoJson;

int main(int argc, char **argv)
{
    gantrix::Bundle::registerMainInfo(nlohmann::json::parse(brantleInfoJson));
    return brantle::appMain(argc, argv);
}
