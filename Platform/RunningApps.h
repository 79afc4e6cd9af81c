// The applications running in this user's desktop session, read from the process table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{

class AppRegistry;
class ProcessIdentity;

/// What places a process in a desktop session: its real user, its systemd login session and its display.
struct SessionMark {
    std::optional<unsigned> uid;
    std::optional<std::string> loginSession; ///< the N of a "session-N.scope" control group
    std::optional<std::string> x11Display; ///< DISPLAY, without a screen number
    std::optional<std::string> waylandDisplay; ///< WAYLAND_DISPLAY
    std::optional<std::string> sessionId; ///< XDG_SESSION_ID

    /// Reads the process folder `procDir` (/proc/PID); each part stays empty when it cannot be read.
    static SessionMark of(const std::string &procDir);
    /// True when the marks belong to one user's one session: the same user, and no part that both name differs.
    bool sameSession(const SessionMark &other) const;

    bool operator==(const SessionMark &) const = default;
};

/// The application identifiers of the running processes `identity` reads that belong to this user's session (the
/// session of its process folder's "self"), in ascending process order (an application with several processes
/// appears once per process); processes of no known application are left out, and so is the identity's own
/// application.
std::vector<std::string> runningApps(const ProcessIdentity &identity);

/// True when the application is one a user runs from a launcher: its desktop entry exists and is shown on this
/// desktop (not NoDisplay or Hidden, not a session part such as a window manager or a panel). Background programs
/// and helpers are not.
bool isRegularApp(const AppRegistry &registry, std::string_view appId);

} // namespace platform
