// This process's environment and command line, and the environment its children get.
#include "Platform/ProcessEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "GantrixKit/FileIO.h"
#include "Platform/InstanceAddress.h"

extern char **environ;

namespace platform::ProcessEnvironment
{

namespace
{

std::vector<std::string> entries()
{
    std::vector<std::string> list;
    for (char **e = environ; e && *e; ++e) {
        list.emplace_back(*e);
    }
    return list;
}

} // namespace

std::map<std::string, std::string> current()
{
    std::map<std::string, std::string> env;
    for (const std::string &entry : entries()) {
        const auto eq = entry.find('=');
        if (eq != std::string::npos) {
            env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
        }
    }
    return env;
}

std::vector<std::string> arguments()
{
    std::error_code error;
    const std::string raw = gantrix::readFile("/proc/self/cmdline", error);
    std::vector<std::string> args;
    std::string::size_type start = 0;
    while (start < raw.size()) {
        const auto end = raw.find('\0', start);
        args.push_back(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return args;
}

namespace
{

std::vector<std::string_view> &variablesKeptFromChildren()
{
    static std::vector<std::string_view> names{
        "DESKTOP_STARTUP_ID",
        "XDG_ACTIVATION_TOKEN",
        "GIO_LAUNCHED_DESKTOP_FILE",
        "GIO_LAUNCHED_DESKTOP_FILE_PID",
        "CHROME_DESKTOP",
    };
    return names;
}

} // namespace

const std::vector<std::string_view> &launcherVariables()
{
    return variablesKeptFromChildren();
}

void setForThisProcess(std::string_view name, std::string_view value)
{
    // a deque never moves what it holds, so the views of these names stay valid
    static std::deque<std::string> owned;
    const std::string key(name);
    if (std::getenv(key.c_str()) != nullptr) {
        return;
    }
    ::setenv(key.c_str(), std::string(value).c_str(), 1);
    owned.push_back(key);
    variablesKeptFromChildren().push_back(owned.back());
}

std::map<std::string, std::string> settledFor(const std::map<std::string, std::string> &environment)
{
    std::map<std::string, std::string> settled;
    if (!environment.contains("DBUS_SESSION_BUS_ADDRESS")) {
        settled.emplace("DBUS_SESSION_BUS_ADDRESS", runtimeBusForThisProcess(environment));
    }
    // the desktop's settings library keeps its shared file in the runtime folder, creating it there: a folder that
    // others may change is used for nothing, and the settings read are the defaults
    const auto runtime = environment.find("XDG_RUNTIME_DIR");
    if (runtime != environment.end() && !runtime->second.empty() && !isPrivateFolder(runtime->second)) {
        settled.emplace("GSETTINGS_BACKEND", "memory");
    }
    return settled;
}

void settleSessionBus()
{
    for (const auto &[name, value] : settledFor(current())) {
        setForThisProcess(name, value);
    }
}

std::vector<std::string> forChild(const std::vector<std::string> &environment)
{
    std::vector<std::string> kept;
    for (const std::string &entry : environment) {
        const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
        const auto &skip = launcherVariables();
        if (std::find(skip.begin(), skip.end(), name) == skip.end()) {
            kept.push_back(entry);
        }
    }
    return kept;
}

std::vector<std::string> forChild()
{
    return forChild(entries());
}

} // namespace platform::ProcessEnvironment
