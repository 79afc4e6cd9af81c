// LaunchedOutput: where the output of a program this process starts goes.
#include "Platform/LaunchedOutput.h"

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{

namespace
{

// The journal's stream socket: what a desktop connects a launched application's output to.
constexpr std::string_view journalStream = "/run/systemd/journal/stdout";

bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A stream into the journal, its lines filed under `identifier` at the informational level; -1 without a journal.
int journal(std::string_view identifier)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, journalStream.data(), journalStream.size());
    // the stream's header: identifier, unit, priority, level prefixes, and no copies to syslog, kmsg or the console
    std::string header(identifier);
    header += "\n\n6\n0\n0\n0\n0\n";
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || !writeAll(fd, header)) {
        ::close(fd);
        return -1;
    }
    ::shutdown(fd, SHUT_RD);
    return fd;
}

bool isPlainName(char c)
{
    // a name of the journal's own field: nothing that would end or break the header line
    return c > ' ' && c != 0x7F;
}

} // namespace

std::string launchedIdentifier(std::string_view desktopFile, std::string_view program)
{
    std::string_view name = desktopFile.empty() ? program : desktopFile;
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    if (!desktopFile.empty() && name.ends_with(".desktop")) {
        name.remove_suffix(std::string_view(".desktop").size());
    }
    std::string identifier;
    for (const char c : name) {
        identifier.push_back(isPlainName(c) ? c : '_');
    }
    return identifier;
}

int launchedOutput(std::string_view identifier)
{
    const int fd = journal(identifier);
    return fd >= 0 ? fd : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

} // namespace platform
