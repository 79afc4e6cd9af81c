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

/// The session bus's socket a process finds without DBUS_SESSION_BUS_ADDRESS: $XDG_RUNTIME_DIR/bus, when it is a
/// socket this user owns itself (not through a symbolic link), as the bus libraries hold; none otherwise, as that
/// folder may name anyone's.
std::optional<std::string> ownRuntimeBus(const std::map<std::string, std::string> &environment);

} // namespace platform
