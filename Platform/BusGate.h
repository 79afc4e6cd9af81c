// BusGate: a connection of this process onto the session bus that turns away messages too large to take in.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "GantrixKit/Expected.h"
#include "Platform/BusGateStreams.h"

namespace platform
{

/// A relay, on a thread of its own, between the session bus and one private connection of this process, which
/// connects to `address()`. Messages pass both ways as their bytes come, except the calls let in, which wait whole in
/// the gate until the client has room (`GateStreams`); one from the bus larger than its limit is read and dropped
/// without ever being held whole, and so is a call while the calls the client has not answered yet leave no room for
/// it; a call among them that waits for a reply is answered with an error, so what this process has to handle stays
/// bounded and a small call still reaches it soon. The client authenticates with the bus through the relay, without
/// passing file descriptors. Only a connection of this very process is taken, and the address is gone once it came.
class BusGate final
{
public:
    /// Asks the bus, apart from the relayed stream, who the caller `name` is; `answer` is told once, from any thread.
    using CallerQuestion =
        std::function<void(const std::string &name, std::function<void(const CallerLookup &)> answer)>;

    /// A gate onto the session bus letting messages in within `limits`; with `askCallers`, each new caller is asked
    /// about on a connection of the gate's own (`CallerAsker`). The error says why there is none.
    static gantrix::Expected<std::unique_ptr<BusGate>> open(const GateLimits &limits);
    /// A gate onto the bus already connected on the socket `bus`, which it takes over (closed when it fails); with
    /// `askCallers`, new callers are asked about through `ask` when given, else in the bus stream.
    static gantrix::Expected<std::unique_ptr<BusGate>>
    overSocket(int bus, const GateLimits &limits, CallerQuestion ask = {});

    /// Stops the relay: both of its connections close.
    ~BusGate();
    BusGate(const BusGate &) = delete;
    BusGate &operator=(const BusGate &) = delete;

    /// The D-Bus address ("unix:path=…") the private connection connects to, once.
    const std::string &address() const;
    /// What the gate heard of `name`, a caller on the bus (`GateStreams::caller`); safe from any thread, and it never
    /// waits for the bus.
    CallerLookup caller(const std::string &name) const;

    /// Opens the door of the instance `busName`: a socket in the folder of this user's own (`openOwnFolder`, named
    /// by `doorName` for the session bus `environment` names) where processes of this user call the client straight,
    /// as peers (`GateDoor`), their calls let in, waiting and answered as the bus's are, so that no flood queued in
    /// the bus holds them up. A door left there by an instance that ended is replaced. True when it listens.
    bool openDoor(const std::map<std::string, std::string> &environment, std::string_view busName);
    /// Takes no more calls at the door, which goes from the folder (unless another instance's is there by now); the
    /// connections taken are served on.
    void closeDoor();

private:
    struct Impl;
    explicit BusGate(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
