// DesktopLauncher: the launcher that starts programs itself and leaves to GIO what only the desktop can do.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Launcher.h"

namespace platform
{

/// The launcher: programs are started directly (ChildStart); entries that need the desktop's own launch (D-Bus
/// activation, a terminal, other links than web ones, lines that start once per link) go through GIO.
class DesktopLauncher final : public Launcher
{
public:
    /// The most links one start is given when opens are held together (and 256 KiB of them at most, less when the
    /// system's limit on a program's arguments leaves less).
    static constexpr std::size_t linksPerStart = 100;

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
    void hold() override;
    void flush() override;

private:
    // one open request held until `flush`
    struct Held {
        DesktopApp app;
        std::vector<std::string> uris;
        bool activate = false;
        Activation activation;
        Completion done;
    };
    // opens the links now, whether held or not; the error says why they did not start
    std::optional<gantrix::Error>
    openNow(const DesktopApp &app, const std::vector<std::string> &uris, bool activate, const Activation &activation);

    bool m_holding = false;
    std::vector<Held> m_held;
};

} // namespace platform
