// InstanceAddress: the bus name and object path where an application's running instance answers.
#include "Platform/InstanceAddress.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

} // namespace

bool InstanceAddress::isValidBusName(std::string_view name)
{
    if (name.empty() || name.size() > 255) {
        return false;
    }
    int elements = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        const std::string_view element = name.substr(start, dot - start);
        if (element.empty() || (element.front() >= '0' && element.front() <= '9')
            || !std::all_of(element.begin(), element.end(), isNameCharacter)) {
            return false;
        }
        ++elements;
        start = dot + 1;
    }
    return elements >= 2;
}

std::string InstanceAddress::pathFor(std::string_view busName)
{
    std::string path = "/";
    for (const char c : busName) {
        path.push_back(c == '.' ? '/' : c == '-' ? '_' : c);
    }
    return path;
}

std::optional<InstanceAddress> InstanceAddress::forApp(std::string_view appId,
    const std::map<std::string, std::string> &environment)
{
    std::string name(appId);
    const auto desktopTest = environment.find("GANTRIX_TEST_DESKTOP");
    const auto override = environment.find(std::string(testBusNameVariable));
    if (desktopTest != environment.end() && desktopTest->second == "1" && override != environment.end()
        && !override->second.empty()) {
        name = override->second;
    }
    if (!isValidBusName(name)) {
        return std::nullopt;
    }
    return InstanceAddress{name, pathFor(name)};
}

std::optional<std::string> ownRuntimeBus(const std::map<std::string, std::string> &environment)
{
    const auto runtime = environment.find("XDG_RUNTIME_DIR");
    if (runtime == environment.end() || runtime->second.empty()) {
        return std::nullopt;
    }
    std::string socket = runtime->second + "/bus";
    struct stat found {
    };
    if (::lstat(socket.c_str(), &found) != 0 || !S_ISSOCK(found.st_mode) || found.st_uid != ::geteuid()) {
        return std::nullopt;
    }
    return socket;
}

} // namespace platform
