// DesktopLauncher: starting applications, links and rule scripts; GIO only for entries that need its launch.
#include "Platform/DesktopLauncher.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "Platform/ChildStart.h"
#include "Platform/ExecLine.h"
#include "Platform/GioLaunch.h"
#include "Platform/MainQueue.h"
#include "Platform/PlatformError.h"
#include "Platform/ProcessEnvironment.h"

namespace platform
{

namespace
{

void tell(Launcher::Completion done, std::optional<gantrix::Error> error)
{
    MainQueue::post([done = std::move(done), error = std::move(error)] {
        if (done) {
            done(startOutcome(error));
        }
    });
}

gantrix::Error fromGError(GError *error)
{
    const auto kind = error && error->domain == G_SPAWN_ERROR && error->code == G_SPAWN_ERROR_NOENT
        ? gantrix::ErrorKind::missing
        : gantrix::ErrorKind::platform;
    return {kind, error && error->message ? error->message : "the program could not be started"};
}

// Starts without waiting; a program that is missing or cannot be executed is reported, not swallowed.
std::optional<gantrix::Error> spawn(ChildSpec spec, const Activation &activation = {}, pid_t *pid = nullptr)
{
    spec.environment = ProcessEnvironment::forChild();
    for (std::string &entry : activation.environment()) {
        spec.environment.push_back(std::move(entry));
    }
    // measured on what the program really gets, after every argument was added
    if (auto tooLong = checkArguments(spec.argv, spec.environment)) {
        return tooLong;
    }
    return startChild(std::move(spec), pid);
}

bool isWebLink(std::string_view link)
{
    const auto lower = [](std::string_view text) {
        std::string out(text);
        for (char &c : out) {
            c = static_cast<char>(g_ascii_tolower(c));
        }
        return out;
    };
    const std::string scheme = lower(link.substr(0, link.find(':')));
    return scheme == "http" || scheme == "https";
}

// What execve copies for `entry`: its bytes, its NUL and the pointer to it.
std::size_t execCost(const std::string &entry)
{
    return entry.size() + 1 + sizeof(char *);
}

// The bytes of links one start of `app` may carry: no more than leave the program's arguments far within the
// system's limit, nor than what the limit (which follows the stack's size) leaves beside the program, its own
// arguments and the environment it gets, the click's tokens and what the desktop's launch adds among them.
std::size_t linkBytesPerStart(const DesktopApp &app, const Activation &activation)
{
    constexpr std::size_t bytesPerStart = 256 * 1024;
    // the desktop's launch adds a few variables of its own (the entry's path, the launching process)
    constexpr std::size_t launchSpare = 8 * 1024;
    const long limit = ::sysconf(_SC_ARG_MAX);
    if (limit <= 0) {
        return bytesPerStart;
    }
    std::size_t taken = 2 * sizeof(char *) + launchSpare;
    for (const std::string &entry : ExecLine::program(app.exec).value_or(std::vector<std::string>{})) {
        taken += execCost(entry);
    }
    for (const std::string &entry : ProcessEnvironment::forChild()) {
        taken += execCost(entry);
    }
    for (const std::string &entry : activation.environment()) {
        taken += execCost(entry);
    }
    const auto system = static_cast<std::size_t>(limit);
    return std::min(bytesPerStart, system > taken ? system - taken : 0);
}

// The started program as the desktop's own launch announces it on the session bus, for those that follow launches;
// sent on the connection the application already holds.
void announce(GDesktopAppInfo *info, pid_t pid, const std::vector<std::string> &uris)
{
    // byte strings as GLib writes them: with their closing NUL
    const auto bytes = [](const char *text) {
        return QByteArray(text ? text : "", static_cast<qsizetype>(text ? std::strlen(text) + 1 : 1));
    };
    QStringList links;
    for (const std::string &uri : uris) {
        links << QString::fromStdString(uri);
    }
    QVariantMap extras;
    if (const char *prgname = g_get_prgname()) {
        extras.insert(QStringLiteral("origin-prgname"), bytes(prgname));
    }
    extras.insert(QStringLiteral("origin-pid"), QVariant::fromValue(static_cast<qlonglong>(getpid())));
    QDBusMessage launched = QDBusMessage::createSignal(QStringLiteral("/org/gtk/gio/DesktopAppInfo"),
        QStringLiteral("org.gtk.gio.DesktopAppInfo"),
        QStringLiteral("Launched"));
    launched << bytes(g_desktop_app_info_get_filename(info)) << QString()
             << QVariant::fromValue(static_cast<qlonglong>(pid)) << links << extras;
    QDBusConnection::sessionBus().send(launched);
}

// The entry's program started directly with the links, when the desktop's own launch would do no more than that:
// no D-Bus activation, no terminal, web links only and an Exec line that takes them in one start. None when the
// entry needs the desktop's launch.
std::optional<std::optional<gantrix::Error>>
startDirectly(GDesktopAppInfo *info, const std::vector<std::string> &uris, const Activation &activation)
{
    if (g_desktop_app_info_get_boolean(info, "DBusActivatable") || g_desktop_app_info_get_boolean(info, "Terminal")
        || !std::all_of(uris.begin(), uris.end(), isWebLink)) {
        return std::nullopt;
    }
    const char *exec = g_app_info_get_commandline(G_APP_INFO(info));
    auto argv = exec ? ExecLine::withLinks(exec, uris) : std::nullopt;
    if (!argv) {
        return std::nullopt;
    }
    ChildSpec spec;
    spec.argv = std::move(*argv);
    std::unique_ptr<char, decltype(&g_free)> folder(g_desktop_app_info_get_string(info, "Path"), &g_free);
    spec.workingDir = folder ? folder.get() : "";
    spec.desktopFile = g_desktop_app_info_get_filename(info);
    pid_t pid = 0;
    if (auto error = spawn(std::move(spec), activation, &pid)) {
        return error;
    }
    announce(info, pid, uris);
    return std::optional<gantrix::Error>();
}

} // namespace

void DesktopLauncher::open(const DesktopApp &app,
    const std::vector<std::string> &uris,
    bool activate,
    const Activation &activation,
    Completion done)
{
    if (!std::all_of(uris.begin(), uris.end(), isLinkArgument)) {
        tell(std::move(done), refusedLink());
        return;
    }
    if (m_holding) {
        m_held.push_back(Held{app, uris, activate, activation, std::move(done)});
        return;
    }
    tell(std::move(done), openNow(app, uris, activate, activation));
}

void DesktopLauncher::hold()
{
    m_holding = true;
}

void DesktopLauncher::flush()
{
    m_holding = false;
    std::vector<Held> held = std::exchange(m_held, {});
    std::vector<bool> made(held.size(), false);
    for (std::size_t first = 0; first < held.size(); ++first) {
        if (made[first]) {
            continue;
        }
        const Held &lead = held[first];
        // a line that takes one link per start is started once per link anyway
        const bool several = ExecLine::withLinks(lead.app.exec, {"https:a", "https:b"}).has_value();
        std::vector<std::size_t> members{first};
        for (std::size_t next = first + 1; several && next < held.size(); ++next) {
            const Held &other = held[next];
            if (!made[next] && other.app == lead.app && other.activate == lead.activate
                && other.activation == lead.activation) {
                members.push_back(next);
            }
        }
        // each start carries up to `linksPerStart` links, and no more bytes than the system lets a program start
        // with: a request's links are cut where a start is full, so a limit lowered with the stack loses none
        const std::size_t room = linkBytesPerStart(lead.app, lead.activate ? lead.activation : Activation{});
        std::vector<std::optional<gantrix::Error>> outcomes(held.size());
        std::vector<std::string> uris;
        std::vector<std::size_t> carried;
        std::size_t bytes = 0;
        const auto start = [&] {
            if (uris.empty()) {
                return;
            }
            auto error = openNow(lead.app, uris, lead.activate, lead.activation);
            if (error) {
                platformLog().error("{} links could not be started in {}: {}",
                    uris.size(),
                    lead.app.path,
                    error->describe());
            }
            for (const std::size_t member : carried) {
                if (error && !outcomes[member]) {
                    outcomes[member] = error;
                }
            }
            uris.clear();
            carried.clear();
            bytes = 0;
        };
        for (const std::size_t member : members) {
            made[member] = true;
            for (const std::string &uri : held[member].uris) {
                if (!uris.empty() && (uris.size() >= linksPerStart || bytes + execCost(uri) > room)) {
                    start();
                }
                uris.push_back(uri);
                bytes += execCost(uri);
                if (carried.empty() || carried.back() != member) {
                    carried.push_back(member);
                }
            }
        }
        start();
        // told now, not at a later turn: at a quit no later turn comes, and a failed start goes on as any failed
        // hand-off (to the fallback) only when its request hears of it
        for (const std::size_t member : members) {
            if (Completion done = std::move(held[member].done)) {
                done(startOutcome(outcomes[member]));
            }
        }
    }
}

std::optional<gantrix::Error> DesktopLauncher::openNow(const DesktopApp &app,
    const std::vector<std::string> &uris,
    bool activate,
    const Activation &activation)
{
    // the desktop's launch puts the links after the entry's program and its own arguments
    std::vector<std::string> argv = ExecLine::program(app.exec).value_or(std::vector<std::string>{});
    argv.insert(argv.end(), uris.begin(), uris.end());
    if (auto tooLong = checkArguments(argv, ProcessEnvironment::forChild())) {
        return tooLong;
    }
    std::unique_ptr<GDesktopAppInfo, decltype(&g_object_unref)> info(
        g_desktop_app_info_new_from_filename(app.path.c_str()),
        &g_object_unref);
    if (!info) {
        return gantrix::Error{gantrix::ErrorKind::missing, "no application at " + app.path};
    }
    if (auto direct = startDirectly(info.get(), uris, activate ? activation : Activation{})) {
        return std::move(*direct);
    }
    std::unique_ptr<GAppLaunchContext, decltype(&g_object_unref)> context(g_app_launch_context_new(), &g_object_unref);
    for (const std::string_view name : ProcessEnvironment::launcherVariables()) {
        g_app_launch_context_unsetenv(context.get(), std::string(name).c_str());
    }
    if (activate) {
        // the click's own tokens, never the ones this process was started with
        for (const std::string &entry : activation.environment()) {
            const auto equals = entry.find('=');
            g_app_launch_context_setenv(context.get(),
                entry.substr(0, equals).c_str(),
                entry.substr(equals + 1).c_str());
        }
    }
    GList *list = nullptr;
    for (const std::string &uri : uris) {
        list = g_list_append(list, const_cast<char *>(uri.c_str()));
    }
    GError *error = nullptr;
    const bool ok = GioLaunch::launch(G_APP_INFO(info.get()), list, context.get(), &error);
    g_list_free(list);
    if (ok) {
        return std::nullopt;
    }
    gantrix::Error e = fromGError(error);
    g_clear_error(&error);
    return e;
}

void DesktopLauncher::launch(const DesktopApp &app,
    const std::vector<std::string> &arguments,
    bool activate,
    const Activation &activation,
    Completion done)
{
    if (arguments.empty() || !isLinkArgument(arguments.back())) {
        tell(std::move(done), refusedLink());
        return;
    }
    auto argv = ExecLine::program(app.exec);
    if (!argv) {
        tell(std::move(done), gantrix::Error{gantrix::ErrorKind::missing, "no program to start in " + app.path});
        return;
    }
    argv->insert(argv->end(), arguments.begin(), arguments.end());
    ChildSpec spec;
    spec.argv = std::move(*argv);
    spec.workingDir = app.workingDir;
    tell(std::move(done), spawn(std::move(spec), activate ? activation : Activation{}));
}

void DesktopLauncher::runScript(const std::string &path, const std::string &link, ScriptEnd ended)
{
    if (!isLinkArgument(link) || scriptProblem(path)) {
        ended(false);
        return;
    }
    const auto argv =
        scriptCommand(path, link, access(path.c_str(), R_OK) == 0, access(path.c_str(), X_OK) == 0, scriptShell());
    if (!argv) {
        ended(false);
        return;
    }
    ChildSpec spec;
    spec.argv = *argv;
    spec.inheritInput = true;
    spec.quietOutput = true;
    spec.reap = false;
    pid_t pid = 0;
    if (spawn(std::move(spec), {}, &pid)) {
        ended(false);
        return;
    }
    // the wait runs beside the event loop, so no main-loop flavour is needed; the end is told on the main thread
    std::thread([pid, ended = std::move(ended)]() mutable {
        int status = 0;
        pid_t got = -1;
        do {
            got = waitpid(pid, &status, 0);
        } while (got < 0 && errno == EINTR);
        const bool ok = got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        MainQueue::post([ended = std::move(ended), ok] {
            ended(ok);
        });
    }).detach();
}

bool isLinkArgument(std::string_view text)
{
    const auto isLetter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isLetter(text.front())) {
        return false;
    }
    return std::all_of(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(colon), [&](char c) {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

gantrix::Error refusedLink()
{
    return gantrix::Error{gantrix::ErrorKind::platform, "refused a link that does not begin with its scheme"};
}

std::vector<std::string> Activation::environment() const
{
    std::vector<std::string> entries;
    if (!token.empty()) {
        entries.push_back("XDG_ACTIVATION_TOKEN=" + token);
    }
    if (!startupId.empty()) {
        entries.push_back("DESKTOP_STARTUP_ID=" + startupId);
    }
    return entries;
}

std::string Activation::checked(std::string_view text)
{
    if (text.empty() || text.size() > 512) {
        return {};
    }
    for (const char c : text) {
        if (c < 0x21 || c > 0x7e) {
            return {};
        }
    }
    return std::string(text);
}

std::optional<std::vector<std::string>> scriptCommand(const std::string &path,
    const std::string &link,
    bool readable,
    bool executable,
    const std::string &shell)
{
    // an absolute path never starts with "-", so neither the script nor the shell takes it for an option
    if (!readable || !path.starts_with('/')) {
        return std::nullopt;
    }
    if (executable) {
        return std::vector<std::string>{path, link};
    }
    return std::vector<std::string>{shell, "--", path, link};
}

std::optional<std::string> scriptProblem(const std::string &path)
{
    if (path.empty()) {
        return "no script is chosen";
    }
    if (!path.starts_with('/')) {
        return "the script \"" + path + "\" is not a full path (it must start with \"/\")";
    }
    struct stat info {
    };
    if (::stat(path.c_str(), &info) != 0) {
        return "the script " + path + " is not there (" + std::strerror(errno) + ")";
    }
    if (!S_ISREG(info.st_mode)) {
        return "the script " + path + " is not a regular file";
    }
    if (access(path.c_str(), R_OK) != 0) {
        return "the script " + path + " cannot be read";
    }
    return std::nullopt;
}

std::optional<gantrix::Error> checkArguments(const std::vector<std::string> &argv,
    const std::vector<std::string> &environment)
{
    // what execve copies: every string with its NUL and a pointer to it, plus the two closing null pointers
    std::size_t total = 2 * sizeof(char *);
    for (const std::vector<std::string> *list : {&argv, &environment}) {
        for (const std::string &entry : *list) {
            if (entry.size() > maxArgumentBytes) {
                return gantrix::Error{gantrix::ErrorKind::tooLong,
                    "an argument of " + std::to_string(entry.size()) + " bytes is longer than a program can take ("
                        + std::to_string(maxArgumentBytes) + " bytes)"};
            }
            total += entry.size() + 1 + sizeof(char *);
        }
    }
    const long limit = ::sysconf(_SC_ARG_MAX);
    if (limit > 0 && total > static_cast<std::size_t>(limit)) {
        return gantrix::Error{gantrix::ErrorKind::tooLong,
            "the arguments and environment take " + std::to_string(total)
                + " bytes, more than a program can be "
                  "started with ("
                + std::to_string(limit) + " bytes)"};
    }
    return std::nullopt;
}

std::optional<gantrix::Error> startDetached(const std::vector<std::string> &argv)
{
    if (argv.empty() || argv.front().empty()) {
        return gantrix::Error{gantrix::ErrorKind::missing, "no program to start"};
    }
    ChildSpec spec;
    spec.argv = argv;
    return spawn(std::move(spec));
}

std::string scriptShell()
{
    return access("/bin/zsh", X_OK) == 0 ? "/bin/zsh" : "/bin/sh";
}

Launcher &liveLauncher()
{
    static DesktopLauncher launcher;
    return launcher;
}

} // namespace platform
