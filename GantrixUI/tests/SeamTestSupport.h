#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "testsupport/WaitUntil.h"

/// Helpers of the system-seam tests.
namespace SeamTestSupport
{

/// Makes sure a widget application object exists (offscreen), for clipboards, dialogs, timers and the main queue.
void ensureApplication();

/// Points HOME and the XDG folders the tests write to at a fresh temporary folder while it lives, then restores them
/// and removes it.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    /// The temporary folder.
    const std::filesystem::path &root() const { return m_root; }
    /// $XDG_CONFIG_HOME inside it.
    std::filesystem::path configHome() const { return m_root / "config"; }

private:
    std::filesystem::path m_root;
    std::map<std::string, std::optional<std::string>> m_saved;
};

/// Runs the event loop until `done` holds or ten seconds pass; true when it held.
using testsupport::waitUntil;

} // namespace SeamTestSupport
