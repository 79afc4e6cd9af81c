// XDG autostart entries: whether an application opens when the user logs in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GantrixKit/Expected.h"

namespace platform
{

/// XDG autostart entries: whether an application opens when the user logs in. The user's entry
/// (<config home>/autostart/<id>.desktop) wins over a system one of the same name.
class Autostart
{
public:
    /// The switch an application's own autostart entry adds to its command, so the start at login is known as one
    /// on every desktop (not every session sets DESKTOP_AUTOSTART_ID).
    static constexpr std::string_view loginSwitch = "--login";

    /// Entries under `configHome` + "/autostart"; `configDirs` are the system folders searched after it.
    Autostart(std::string configHome, std::vector<std::string> configDirs);

    /// The folders of this session: $XDG_CONFIG_HOME (else ~/.config) and $XDG_CONFIG_DIRS (else /etc/xdg).
    static Autostart live();

    /// True when the application's entry exists and is neither hidden nor switched off; false for what is no
    /// application ID.
    bool isEnabled(std::string_view id) const;
    /// Writes the user's entry that starts `command` at login; else the platform error.
    gantrix::Expected<void>
    enable(std::string_view id, const std::string &name, const std::vector<std::string> &command) const;
    /// Stops the application from opening at login: removes the user's entry, or hides a system entry behind a
    /// hidden user entry; else the platform error.
    gantrix::Expected<void> disable(std::string_view id) const;
    /// The path of the user's entry for an application; none for what is no application ID.
    std::optional<std::string> userEntry(std::string_view id) const;

private:
    std::string m_configHome;
    std::vector<std::string> m_configDirs;
};

} // namespace platform
