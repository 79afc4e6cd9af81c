// Activation tokens for this process's own windows and for the programs it starts for the user.
#include "Platform/ActivationToken.h"

#include <QByteArray>

#include "Platform/Launcher.h"
#include "Platform/WaylandSeat.h"
#include "Platform/WindowSystem.h"

namespace platform::ActivationToken
{

void forNextWindow(const std::string &token)
{
    const std::string checked = Activation::checked(token);
    if (checked.empty() || !WindowSystem::wayland()) {
        return;
    }
    qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(checked));
}

std::string fresh(QWindow *window)
{
    return WaylandSeat::requestToken(window);
}

} // namespace platform::ActivationToken
