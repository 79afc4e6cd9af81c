// InstanceDoor: where the running instance takes calls straight from this user's own processes, beside the bus.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <sys/un.h>

namespace platform
{

/// A socket address of a file in an opened folder.
struct FolderSocket {
    sockaddr_un socket{};
    socklen_t length = 0;
};

/// The folder of this user's alone that the instance's door and the start turns live in, opened (close-on-exec):
/// the runtime folder when it is a folder (not a symbolic link to one) that this user owns and nobody else may
/// enter, else "brantle-<uid>" under TMPDIR (or /tmp), made first when `make` and missing, and taken only when it
/// passes the same check; `name` is its path. -1 when neither is this user's alone.
int openOwnFolder(const std::map<std::string, std::string> &environment, std::string &name, bool make);

/// Why the folder at `path` is not this user's alone, as the end of a sentence ("belongs to another user (uid
/// 1001)"); empty when it is.
std::string folderRefusal(const std::string &path);

/// The address of `file` in the opened folder `folder` named `folderName`: by its path when that fits a socket
/// address, else through the folder's descriptor.
FolderSocket socketIn(int folder, const std::string &folderName, const std::string &file);

/// A bus name as a file's name: itself, or its hash when it is too long.
std::string fileNameOf(std::string_view busName);

/// The session bus's socket as `environment` names it: the first unix:path= or unix:abstract= entry of
/// DBUS_SESSION_BUS_ADDRESS, else `ownRuntimeBus` when that variable is unset; none for any other transport. An
/// abstract name comes with a leading NUL byte.
std::optional<std::string> sessionBusSocket(const std::map<std::string, std::string> &environment);

/// The name of the door of the instance `busName` on the session bus at `busSocket` in the folder of this user's
/// own: one per bus, so the instances of two sessions never meet.
std::string doorName(std::string_view busName, std::string_view busSocket);

} // namespace platform
