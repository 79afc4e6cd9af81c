// CallerAsker: the bus gate's own connection for asking the bus daemon who a caller is.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "GantrixKit/Expected.h"
#include "Platform/BusGateCaller.h"

namespace platform
{

/// A connection of its own to the bus daemon, with a thread of its own, on which the gate asks for each new caller's
/// process ID: the daemon queues a connection's messages in order, and on the connection every call comes in, the
/// answer would wait behind whatever flood the daemon has queued for it.
class CallerAsker final
{
public:
    /// Told, once and on the asker's thread, what the bus said of a caller.
    using Answer = std::function<void(const CallerLookup &)>;

    /// An asker connected to the bus at `address` (which must be this user's); the error says why there is none.
    static gantrix::Expected<std::unique_ptr<CallerAsker>> open(const std::string &address);

    /// Closes the connection; answers not yet told are never told.
    ~CallerAsker();
    CallerAsker(const CallerAsker &) = delete;
    CallerAsker &operator=(const CallerAsker &) = delete;

    /// Asks for the process ID of `name`, a unique name on the bus; safe from any thread. `answer` hears it, or that
    /// the name has no owner (it left), or nothing known when the bus does not say.
    void ask(const std::string &name, Answer answer);

private:
    struct Impl;
    explicit CallerAsker(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
