// InstanceAddress: where an application's single running instance answers on the session bus.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform
{

/// Where an application's single running instance answers on the session bus.
struct InstanceAddress {
    /// The well-known bus name the first process owns ("com.gantrix.Brantle").
    std::string busName;
    /// The object path of its interfaces ("/com/gantrix/Brantle").
    std::string objectPath;

    /// The name the running instance goes by in what its callers say of it.
    static constexpr std::string_view appName = "Brantle";

    /// The environment variable that names another bus name, honoured only in a desktop test run
    /// (GANTRIX_TEST_DESKTOP exactly "1"), so that tests running side by side do not meet.
    static constexpr std::string_view testBusNameVariable = "GANTRIX_TEST_BUS_NAME";

    /// The address of the application `appId` (its bus name), or of the test bus name when the environment names a
    /// valid one in a desktop test run; none when the resulting name is not a valid bus name.
    [[nodiscard]] static std::optional<InstanceAddress> forApp(std::string_view appId,
        const std::map<std::string, std::string> &environment);
    /// True for a valid well-known bus name: two or more dot-separated elements of ASCII letters, digits, "_" and
    /// "-", none empty or starting with a digit, at most 255 characters.
    static bool isValidBusName(std::string_view name);
    /// The object path of a bus name: "/" then the elements joined by "/", each "-" made "_".
    static std::string pathFor(std::string_view busName);

    bool operator==(const InstanceAddress &) const = default;
};

/// True for a folder that is this user's and closed to everyone else (no permission for the group or others), below
/// folders that only this user or root may change (or sticky ones, where others cannot rename this user's names):
/// no other user can put, rename or swap a name in it or on the way to it.
bool isPrivateFolder(const std::string &path);

/// The session bus's socket a process finds without DBUS_SESSION_BUS_ADDRESS: $XDG_RUNTIME_DIR/bus (the folder's path
/// without links), when that folder is private to this user (`isPrivateFolder`) and the socket is this user's own
/// (not through a symbolic link); none otherwise, as that folder may name anyone's.
std::optional<std::string> ownRuntimeBus(const std::map<std::string, std::string> &environment);

/// True when the peer of the connected unix socket `fd` runs as this user, or as root (who may act as anyone): a bus
/// daemon of any other user is never this user's session bus.
bool peerIsThisUser(int fd);

/// A socket (close-on-exec) connected to the bus at `socketAddress` (a path, or an abstract name after a NUL byte)
/// whose peer is this user's (`peerIsThisUser`); -1 otherwise, with errno set (EACCES for another user's).
int connectOwnBus(std::string_view socketAddress);

/// The session bus address for this process's own bus libraries when the environment names none: the runtime bus
/// (`ownRuntimeBus`, a path no other user can change) once a connection found this user's bus daemon behind it;
/// "disabled:" otherwise, so that no bus library looks one up by a name another user may swap, or starts one.
std::string runtimeBusForThisProcess(const std::map<std::string, std::string> &environment);

} // namespace platform
