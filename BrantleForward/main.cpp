// The forwarder's main: runs the link forwarder.
#include "BrantleForward/Forward.h"

int main(int argc, char **argv)
{
    return brantle::forward::run(argc, argv);
}
