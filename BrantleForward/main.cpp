// The forwarder's main: runs the link forwarder, holding the quit signals from its first instruction.
#include "BrantleForward/Forward.h"

namespace
{

void holdAtStart(int, char **, char **)
{
    brantle::forward::holdQuitSignals();
}

// run before anything else of the program, even before main
[[gnu::section(".preinit_array"), gnu::used]] void (*atStart)(int, char **, char **) = &holdAtStart;

} // namespace

int main(int argc, char **argv)
{
    return brantle::forward::run(argc, argv);
}
