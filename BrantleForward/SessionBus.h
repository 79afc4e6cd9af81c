// Just enough of the D-Bus protocol for the forwarder's one blocking Open call on the session bus.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/InstanceClient.h"

/// Just enough of the D-Bus protocol for one call on the session bus, in this thread, with blocking I/O: connect,
/// authenticate as this user, Hello, ask who owns the name, org.freedesktop.Application.Open to that owner, read its
/// answer. No library and no thread, so a click costs little more than starting a process. Anything it does not know
/// (another transport, a refused login) counts as "no bus", and the caller leaves the work to the application, which
/// uses GIO.
namespace brantle::forward::SessionBus
{

using Outcome = platform::InstanceClient::Outcome;
using Activation = platform::InstanceClient::Activation;

/// The socket address of the session bus: the first unix:path= or unix:abstract= entry of DBUS_SESSION_BUS_ADDRESS,
/// else `platform::ownRuntimeBus` when that variable is unset; none for any other transport. An abstract name is
/// returned with a leading NUL byte.
std::optional<std::string> socketAddress(const std::map<std::string, std::string> &environment);

/// One method call as the bus carries it (little-endian): Open(uris, platform data) at the address's path, sent to
/// `destination` (the unique name of the name's owner), without starting anything, with the activation's values as
/// "activation-token" and "desktop-startup-id" and the moment the caller stops waiting, `deadline`, as
/// `platform::InstanceClient::deadlineKey`.
std::string openMessage(const platform::InstanceAddress &address,
    std::string_view destination,
    const std::vector<std::string> &uris,
    const Activation &activation,
    std::chrono::steady_clock::time_point deadline,
    std::uint32_t serial);

/// Hands the links to the instance at the address over the bus at `socket`, waiting up to `timeout` for its answer,
/// which counts only from the connection that owned the name when asked (or the bus):
/// handed; notRunning when no bus answers, nobody owns the name or the owner left during the call; failed (with
/// the bus's error) otherwise. Texts must be valid UTF-8 (the caller sends ASCII only).
Outcome open(const std::string &socket,
    const platform::InstanceAddress &address,
    const std::vector<std::string> &uris,
    const Activation &activation,
    std::chrono::milliseconds timeout);

/// How long a forwarder waits for the instance's door to let it in before it asks the bus instead.
inline constexpr std::chrono::milliseconds doorPatience{1000};

/// Hands the links straight to the instance at the address through its door (`platform::doorName` in the folder of
/// this user's own that `environment` names), not through the bus, whose queue to the instance a flood may fill;
/// waits up to `timeout` for its answer, sending again while it is busy. None when there is no door to be had: none
/// there, one nobody listens at any more, one of another user's, one that does not let this process in within
/// `doorPatience`, or one that closes before it answers (its instance is leaving): the bus is asked then.
std::optional<Outcome> openAtDoor(const std::map<std::string, std::string> &environment,
    const platform::InstanceAddress &address,
    const std::vector<std::string> &uris,
    const Activation &activation,
    std::chrono::milliseconds timeout);

} // namespace brantle::forward::SessionBus
