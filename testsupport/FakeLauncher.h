// FakeLauncher: a launcher for tests that records requests and holds completions until finished.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Launcher.h"

namespace testsupport
{

using platform::DesktopApp;

/// A launcher that records what it is asked and answers as told, for tests. Completions are kept in `pending`
/// until `finish` runs them (so a test decides when and how each hand-off ends).
class FakeLauncher final : public platform::Launcher
{
public:
    /// One request as it was asked.
    struct Call {
        enum class Kind {
            open,
            launch,
            script,
        };
        Kind kind = Kind::open;
        std::string app; ///< desktop file path, or the script's path
        std::vector<std::string> arguments; ///< links for open, arguments for launch, the link for a script
        bool activate = false;

        bool operator==(const Call &) const = default;
    };

    std::vector<Call> calls; ///< every request, in order
    std::vector<platform::Activation> activations; ///< the tokens each open and launch request was handed, in order
    std::vector<Completion> pending; ///< completions of open and launch not yet told
    std::vector<ScriptEnd> scripts; ///< script ends not yet told

    void open(const DesktopApp &app,
        const std::vector<std::string> &uris,
        bool activate,
        const platform::Activation &activation,
        Completion done) override;
    void launch(const DesktopApp &app,
        const std::vector<std::string> &arguments,
        bool activate,
        const platform::Activation &activation,
        Completion done) override;
    void runScript(const std::string &path, const std::string &link, ScriptEnd ended) override;

    /// Tells the oldest pending completion its answer; false when none is pending.
    bool finish(const std::optional<gantrix::Error> &error = std::nullopt);
    /// Tells the oldest running script that it ended; false when none runs.
    bool endScript(bool ok);
};

} // namespace testsupport
