// DesktopLauncher: the launcher that starts programs itself and leaves to GIO what only the desktop can do.
#pragma once

#include "Platform/Launcher.h"

namespace platform
{

/// The launcher: programs are started directly (ChildStart); entries that need the desktop's own launch (D-Bus
/// activation, a terminal, other links than web ones, lines that start once per link) go through GIO.
class DesktopLauncher final : public Launcher
{
public:
    void open(const DesktopApp &app,
        const std::vector<std::string> &uris,
        bool activate,
        const Activation &activation,
        Completion done) override;
    void launch(const DesktopApp &app,
        const std::vector<std::string> &arguments,
        bool activate,
        const Activation &activation,
        Completion done) override;
    void runScript(const std::string &path, const std::string &link, ScriptEnd ended) override;
};

} // namespace platform
