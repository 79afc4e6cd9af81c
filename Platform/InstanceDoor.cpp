// InstanceDoor: where the running instance takes calls straight from this user's own processes, beside the bus.
#include "Platform/InstanceDoor.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/InstanceAddress.h"

namespace platform
{

namespace
{

// The value of `name` in `environment`, or an empty string when it is unset, so an unset variable
// and an empty one read alike to the callers.
std::string valueOf(const std::map<std::string, std::string> &environment, const char *name)
{
    const auto found = environment.find(name);
    return found != environment.end() ? found->second : std::string();
}

// The folder at `path` opened, when it is this user's alone: a folder (not a symbolic link to one) that this user
// owns and nobody else may enter; -1 otherwise.
int privateFolder(const std::string &path)
{
    if (path.empty() || path.front() != '/') {
        return -1;
    }
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and
    // O_DIRECTORY when it is no folder. The checks below then look at the folder the descriptor
    // holds, not at a name that could change between check and use.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat status {
    };
    // The owner must be the real user id and no group or other permission bit may be set; e.g.
    // mode 0700 passes, while 0750 and 0701 fail.
    if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()
        || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        // The descriptor is closed before refusing, so the caller owns a descriptor only when it
        // gets one back.
        return -1;
    }
    return fd;
}

// A 64-bit hash: each byte is xored in and the result is multiplied by a fixed constant, wrapping
// modulo 2^64. Bytes are read as unsigned, so a char above 127 hashes the same whether char is
// signed or not.
std::uint64_t hashOf(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return hash;
}

std::string hexOf(std::uint64_t value)
{
    constexpr char hex[] = "0123456789abcdef";
    std::string text;
    // Always 16 lowercase hex digits, most significant first, as the shift walks 60, 56, ..., 0;
    // e.g. 255 gives "00000000000000ff".
    for (int shift = 60; shift >= 0; shift -= 4) {
        text.push_back(hex[(value >> shift) & 15]);
    }
    return text;
}

// A value of a bus address: "%XX" stands for the byte XX.
std::optional<std::string> unescaped(std::string_view value)
{
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'  ? c - 'a' + 10
            : c >= 'A' && c <= 'F'  ? c - 'A' + 10
                                    : -1;
    };
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out.push_back(value[i]);
            continue;
        }
        // A '%' needs two hex digits after it; for "a%4" (i=1, size 3) i+2 is 3, so the whole
        // value is refused rather than cut short.
        if (i + 2 >= value.size() || digit(value[i + 1]) < 0 || digit(value[i + 2]) < 0) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(digit(value[i + 1]) * 16 + digit(value[i + 2])));
        i += 2;
    }
    return out;
}

std::optional<std::string> unixSocket(std::string_view entry)
{
    if (!entry.starts_with("unix:")) {
        return std::nullopt;
    }
    entry.remove_prefix(5);
    while (!entry.empty()) {
        const auto comma = entry.find(',');
        const std::string_view pair = entry.substr(0, comma);
        // On the last pair comma is npos, so entry empties and the loop ends.
        entry = comma == std::string_view::npos ? std::string_view() : entry.substr(comma + 1);
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = pair.substr(0, equals);
        const auto value = unescaped(pair.substr(equals + 1));
        // Pairs with no '=', a bad escape or an empty value are skipped, so a later path= or
        // abstract= entry can still be found.
        if (!value || value->empty()) {
            continue;
        }
        if (key == "path") {
            return value;
        }
        if (key == "abstract") {
            // e.g. "abstract=/tmp/x" gives a NUL byte followed by "/tmp/x".
            return std::string(1, '\0') + *value;
        }
    }
    return std::nullopt;
}

} // namespace

int openOwnFolder(const std::map<std::string, std::string> &environment, std::string &name, bool make)
{
    // `name` always holds the path tried last, so on failure it names the fallback folder.
    name = valueOf(environment, "XDG_RUNTIME_DIR");
    if (const int fd = privateFolder(name); fd >= 0) {
        return fd;
    }
    std::string temporary = valueOf(environment, "TMPDIR");
    // An empty or relative TMPDIR falls back to /tmp, since privateFolder refuses relative paths
    // anyway.
    if (temporary.empty() || temporary.front() != '/') {
        temporary = "/tmp";
    }
    name = temporary + "/brantle-" + std::to_string(::getuid());
    if (make) {
        // a name another user made there fails the check below: no folder then
        (void)::mkdir(name.c_str(), S_IRWXU);
    }
    // The result of mkdir is ignored: an existing folder gives EEXIST, and only this check decides
    // whether the folder is taken.
    return privateFolder(name);
}

std::string folderRefusal(const std::string &path)
{
    if (path.empty() || path.front() != '/') {
        return "is no absolute path";
    }
    struct stat status {
    };
    if (::lstat(path.c_str(), &status) != 0) {
        // errno is read straight after lstat, before any other call can change it.
        return errno == ENOENT ? "is missing" : std::string("cannot be looked at (") + std::strerror(errno) + ")";
    }
    if (S_ISLNK(status.st_mode)) {
        return "is a symbolic link";
    }
    if (!S_ISDIR(status.st_mode)) {
        return "is no folder";
    }
    if (status.st_uid != ::getuid()) {
        return "belongs to another user (uid " + std::to_string(status.st_uid) + ")";
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return "is open to other users";
    }
    // Ends with the same open and checks as openOwnFolder, which also catches what lstat cannot,
    // such as a folder this user may not enter.
    const int fd = privateFolder(path);
    if (fd < 0) {
        return std::string("cannot be opened (") + std::strerror(errno) + ")";
    }
    ::close(fd);
    return {};
}

FolderSocket socketIn(int folder, const std::string &folderName, const std::string &file)
{
    std::string path = folderName + "/" + file;
    FolderSocket address;
    // sun_path must hold the path and its ending NUL; a longer path is reached through the
    // folder's descriptor under /proc/self/fd instead.
    if (path.size() >= sizeof address.socket.sun_path) {
        path = "/proc/self/fd/" + std::to_string(folder) + "/" + file;
    }
    address.socket.sun_family = AF_UNIX;
    // The copy stops one byte short of sun_path, and the zero-initialized address leaves the byte
    // after it NUL.
    const std::size_t size = std::min(path.size(), sizeof address.socket.sun_path - 1);
    std::memcpy(address.socket.sun_path, path.data(), size);
    // The length counts the fields before sun_path, the path bytes and the ending NUL.
    address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + size + 1);
    return address;
}

std::string fileNameOf(std::string_view busName)
{
    // Names up to 64 bytes are kept as they are; longer ones become the 16 hex digits of their
    // hash.
    constexpr std::size_t room = 64;
    return busName.size() <= room ? std::string(busName) : hexOf(hashOf(busName));
}

std::optional<std::string> sessionBusSocket(const std::map<std::string, std::string> &environment)
{
    const auto given = environment.find("DBUS_SESSION_BUS_ADDRESS");
    if (given == environment.end()) {
        // Only an unset variable falls back; a set but empty one yields none from the loop below.
        return ownRuntimeBus(environment);
    }
    std::string_view entries = given->second;
    while (!entries.empty()) {
        const auto semicolon = entries.find(';');
        // Entries are separated by ';' and tried in order; the first unix entry with a usable path
        // or abstract name wins.
        if (auto socket = unixSocket(entries.substr(0, semicolon))) {
            return socket;
        }
        entries = semicolon == std::string_view::npos ? std::string_view() : entries.substr(semicolon + 1);
    }
    return std::nullopt;
}

std::string doorName(std::string_view busName, std::string_view busSocket)
{
    // e.g. "org.example.App.door-" followed by 16 hex digits of the socket's hash, so two buses
    // give two names.
    return fileNameOf(busName) + ".door-" + hexOf(hashOf(busSocket));
}

} // namespace platform
