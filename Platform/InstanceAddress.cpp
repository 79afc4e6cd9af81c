// InstanceAddress: the bus name and object path where an application's running instance answers.
#include "Platform/InstanceAddress.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{

namespace
{

// The characters a bus name element may hold: ASCII letters, digits, "_" and "-"; never the dot.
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
    // Runs while `start <= size`, so a trailing dot yields one more, empty element. The last
    // element ends at `size`, because npos is clamped. "com.gantrix.Brantle" gives three elements;
    // "com." and ".a" fail on an empty element, and "com" fails for having only one.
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

// No check here: "com.a-b.App" becomes "/com/a_b/App", and the result is a valid path only for a
// name that passed `isValidBusName`.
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
    // The override needs both GANTRIX_TEST_DESKTOP exactly "1" and a non-empty name. An invalid
    // override gives none rather than falling back to `appId`.
    if (desktopTest != environment.end() && desktopTest->second == "1" && override != environment.end()
        && !override->second.empty()) {
        name = override->second;
    }
    if (!isValidBusName(name)) {
        return std::nullopt;
    }
    return InstanceAddress{name, pathFor(name)};
}

namespace
{

// A folder owned by the effective user with no permission bits for the group or others.
bool isPrivate(const struct stat &folder)
{
    return S_ISDIR(folder.st_mode) && folder.st_uid == ::geteuid() && (folder.st_mode & 077) == 0;
}

// True when no user but this one and root can rename or replace what the folders above `folder` (a path without
// links) hold: each is theirs, and open to others' writing only with the sticky bit, which keeps others' hands off
// names they do not own.
bool onlyThisUserAbove(const std::string &folder)
{
    // Walks from the longest prefix up, e.g. "/run/user/1000" checks "/run/user" then "/run". The
    // loop stops at the slash at index 0, so "/" is checked after it.
    for (std::size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0;
         slash = folder.rfind('/', slash - 1)) {
        struct stat found {
        };
        const std::string above = folder.substr(0, slash);
        // lstat, so a link on the way counts as no folder; group or other write bits (022) pass
        // only with the sticky bit.
        if (::lstat(above.c_str(), &found) != 0 || !S_ISDIR(found.st_mode)
            || (found.st_uid != ::geteuid() && found.st_uid != 0)
            || ((found.st_mode & 022) != 0 && (found.st_mode & S_ISVTX) == 0)) {
            return false;
        }
    }
    struct stat root {
    };
    return ::lstat("/", &root) == 0 && root.st_uid == 0 && (root.st_mode & 022) == 0;
}

// A D-Bus address value: every byte but the few the format leaves as they are written "%XX".
std::string escapedAddressValue(std::string_view value)
{
    // Each escaped byte is written as two lower-case hex digits, high nibble first, e.g. a space
    // (0x20) becomes "%20".
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '/' || c == '.' || c == '\\' || c == '*') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 15]);
        }
    }
    return out;
}

// The folder's path without links, when it is private to this user (`isPrivateFolder`).
std::optional<std::string> resolvedPrivateFolder(const std::string &path)
{
    // With a null buffer the result is allocated for the caller, so it is copied before being
    // freed.
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return std::nullopt;
    }
    std::string folder(resolved);
    std::free(resolved);
    struct stat found {
    };
    // Checked on the resolved path, so a link named by the caller cannot point the checks
    // elsewhere.
    if (::lstat(folder.c_str(), &found) != 0 || !isPrivate(found) || !onlyThisUserAbove(folder)) {
        return std::nullopt;
    }
    return folder;
}

} // namespace

bool isPrivateFolder(const std::string &path)
{
    return resolvedPrivateFolder(path).has_value();
}

std::optional<std::string> ownRuntimeBus(const std::map<std::string, std::string> &environment)
{
    const auto runtime = environment.find("XDG_RUNTIME_DIR");
    // the name of the folder itself may lie in a folder others can write; the folder it resolves to cannot change
    const auto folder =
        runtime == environment.end() || runtime->second.empty() ? std::nullopt : resolvedPrivateFolder(runtime->second);
    if (!folder) {
        return std::nullopt;
    }
    std::string socket = *folder + "/bus";
    struct stat found {
    };
    // lstat, so a symbolic link named "bus" is refused; the socket itself must belong to this
    // user.
    if (::lstat(socket.c_str(), &found) != 0 || !S_ISSOCK(found.st_mode) || found.st_uid != ::geteuid()) {
        return std::nullopt;
    }
    return socket;
}

bool peerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    // Credentials the kernel recorded for the peer; a short answer counts as failure.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer
        && (peer.uid == ::geteuid() || peer.uid == 0);
}

int connectOwnBus(std::string_view socketAddress)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating NUL must fit in `sun_path`. A path's length counts that NUL, an
    // abstract name's does not: "/run/user/1000/bus" (18 bytes) gives offsetof plus 19.
    if (socketAddress.empty() || socketAddress.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, socketAddress.data(), socketAddress.size());
    const bool abstract = socketAddress.front() == '\0';
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketAddress.size() + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length);
    if (result != 0 || !peerIsThisUser(fd)) {
        // errno is kept before `close`, which may change it; a connection whose peer is another
        // user's reports EACCES.
        const int why = result != 0 ? errno : EACCES;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

std::string runtimeBusForThisProcess(const std::map<std::string, std::string> &environment)
{
    const auto socket = ownRuntimeBus(environment);
    // The probe only proves a daemon of this user answers behind the socket; it is closed, and
    // only the escaped path is returned.
    const int probe = socket ? connectOwnBus(*socket) : -1;
    if (probe < 0) {
        return "disabled:";
    }
    ::close(probe);
    return "unix:path=" + escapedAddressValue(*socket);
}

} // namespace platform
