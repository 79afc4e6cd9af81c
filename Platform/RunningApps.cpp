// The applications running in this user's desktop session, read from the process table.
#include "Platform/RunningApps.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "Platform/AppRegistry.h"
#include "Platform/ProcessIdentity.h"

namespace platform
{

namespace
{

// The real user of the "Uid:" line of a status file.
std::optional<unsigned> realUid(std::string_view status)
{
    // The caller prepends "\n", so a "Uid:" key also matches when it is the first line of the
    // file. A key elsewhere in a line never matches.
    const auto at = status.find("\nUid:");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    // This skips the five characters of "\nUid:". The tabs or spaces before the first number
    // follow.
    std::string_view rest = status.substr(at + 5);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
        rest.remove_prefix(1);
    }
    unsigned uid = 0;
    // Only the first number is read, which is the real user; from_chars stops at the tab before
    // the effective one. For example, "Uid:\t1000\t0\t0\t0" gives 1000.
    const auto [end, problem] = std::from_chars(rest.data(), rest.data() + rest.size(), uid);
    if (problem != std::errc() || end == rest.data()) {
        return std::nullopt;
    }
    return uid;
}

// The N of a "session-N.scope" anywhere in the control groups.
std::optional<std::string> loginSessionOf(std::string_view cgroup)
{
    constexpr std::string_view prefix = "/session-";
    constexpr std::string_view suffix = ".scope";
    const auto at = cgroup.find(prefix);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    // For "0::/user.slice/user-1000.slice/session-3.scope", the text after the prefix is
    // "3.scope", which gives "3". With end == 0, "session-.scope" is refused as naming no session.
    const std::string_view rest = cgroup.substr(at + prefix.size());
    const auto end = rest.find(suffix);
    if (end == std::string_view::npos || end == 0) {
        return std::nullopt;
    }
    return std::string(rest.substr(0, end));
}

// Entries are NUL-separated "NAME=value" pairs, and the first match wins. The size and '=' checks
// stop "DISPLAY_X=..." or a bare "DISPLAY" from matching "DISPLAY".
std::optional<std::string> variable(std::string_view environ, std::string_view name)
{
    std::size_t start = 0;
    while (start < environ.size()) {
        // A last entry without a trailing NUL makes find return npos, and min clamps that to the
        // end.
        const auto end = std::min(environ.find('\0', start), environ.size());
        const std::string_view entry = environ.substr(start, end - start);
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
            return std::string(entry.substr(name.size() + 1));
        }
        start = end + 1;
    }
    return std::nullopt;
}

// ":0.0" and ":0" are one display: the screen number after the display number is left out.
std::string withoutScreen(std::string display)
{
    // The dot must come after the last colon: "host:1.0" becomes "host:1", while "a.b:0" stays as
    // it is.
    const auto colon = display.rfind(':');
    const auto dot = display.rfind('.');
    if (colon != std::string::npos && dot != std::string::npos && dot > colon) {
        display.resize(dot);
    }
    return display;
}

template<typename T>
bool differ(const std::optional<T> &a, const std::optional<T> &b)
{
    // The result is true only when both parts are known and unequal, so a part one side lacks
    // never separates two marks.
    return a && b && *a != *b;
}

struct AppInfoUnref {
    void operator()(GDesktopAppInfo *info) const { g_object_unref(info); }
};

} // namespace

SessionMark SessionMark::of(const std::string &procDir)
{
    const std::filesystem::path dir(procDir);
    SessionMark mark;
    if (const auto status = readProcessFile(dir / "status")) {
        mark.uid = realUid("\n" + *status);
    }
    if (const auto cgroup = readProcessFile(dir / "cgroup")) {
        mark.loginSession = loginSessionOf(*cgroup);
    }
    if (const auto environ = readProcessFile(dir / "environ")) {
        // An empty value is treated as unset, so it cannot separate two marks.
        if (auto display = variable(*environ, "DISPLAY"); display && !display->empty()) {
            mark.x11Display = withoutScreen(std::move(*display));
        }
        if (auto wayland = variable(*environ, "WAYLAND_DISPLAY"); wayland && !wayland->empty()) {
            mark.waylandDisplay = std::move(*wayland);
        }
        if (auto session = variable(*environ, "XDG_SESSION_ID"); session && !session->empty()) {
            mark.sessionId = std::move(*session);
        }
    }
    return mark;
}

bool SessionMark::sameSession(const SessionMark &other) const
{
    // what cannot be read says nothing; the systemd user manager's processes serve every session of the user
    return !differ(uid, other.uid) && !differ(loginSession, other.loginSession) && !differ(x11Display, other.x11Display)
        && !differ(waylandDisplay, other.waylandDisplay) && !differ(sessionId, other.sessionId);
}

std::vector<std::string> runningApps(const ProcessIdentity &identity)
{
    const std::string &procRoot = identity.procRoot();
    // "self" is this process as seen through the same process folder, so its mark is the session
    // to match.
    const SessionMark own = SessionMark::of(procRoot + "/self");
    std::vector<std::string> apps;
    for (const int pid : identity.processIds()) {
        // other users' and other sessions' programs don't run here
        if (!own.sameSession(SessionMark::of(procRoot + "/" + std::to_string(pid)))) {
            continue;
        }
        // No deduplication happens here: each process of an application adds its identifier again.
        if (auto app = identity.appOf(pid); app && *app != identity.ownAppId()) {
            apps.push_back(std::move(*app));
        }
    }
    return apps;
}

bool isRegularApp(const AppRegistry &registry, std::string_view appId)
{
    const auto app = registry.appById(appId);
    if (!app || app->path.empty()) {
        return false;
    }
    // The deleter releases the info on every return. A null result, meaning an unreadable or
    // invalid entry, is refused below without calling it.
    const std::unique_ptr<GDesktopAppInfo, AppInfoUnref> info(g_desktop_app_info_new_from_filename(app->path.c_str()));
    if (!info || g_desktop_app_info_get_is_hidden(info.get()) || !g_app_info_should_show(G_APP_INFO(info.get()))) {
        return false;
    }
    // a window manager, panel or other part of the session is started with it, never from a launcher
    gchar *provides = g_desktop_app_info_get_string(info.get(), "X-GNOME-Provides");
    // An empty X-GNOME-Provides value does not make the entry a session part.
    const bool sessionPart = provides != nullptr && *provides != '\0';
    g_free(provides);
    return !sessionPart;
}

} // namespace platform
