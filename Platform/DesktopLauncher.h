// DesktopLauncher: the launcher on GIO and GLib's process spawning.
#pragma once

#include "Platform/Launcher.h"

namespace platform
{

/// The launcher on GIO and GLib's process spawning.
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
