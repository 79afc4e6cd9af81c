// HandOffQueue: accepted links, each with its click's tokens, waiting for their turn on the model's road.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>

#include "BrantleCore/Request.h"
#include "Platform/Launcher.h"

class QTimer;

namespace brantle
{

struct DesktopServices;

/// Links accepted and waiting for their road (decision and hand-off), taken one per turn of the event loop once the
/// queue is released: a hand-over of many links is answered at once and never holds up other callers for more than
/// one hand-off. Links that come before the program has finished its launch wait, held, until then. Callers take
/// turns: one link of each caller that has links waiting, a caller that never had a turn before those that had one,
/// each caller's own in the order it sent them, so one caller's many links never put another's click behind them. A
/// caller's turn outlives its empty line (the `mostRemembered` that had a turn longest ago are forgotten first): one
/// that sends a link at a time joins the back again, never the newcomers ahead of it. How many may wait, in all and
/// from one caller, is bounded (`hasRoom`): whoever answers a caller says it is busy past it. A caller with nothing
/// waiting (a click) is taken however many others hold, in a room of its own past the bound in all.
class HandOffQueue final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HandOffQueue)

public:
    /// The activation tokens of one click, shared by the links it brought: offered to each link's road in turn until
    /// a hand-off takes them; when the last of them is done and none took them, the desktop's startup feedback is
    /// ended.
    struct Click {
        platform::Activation activation;
        /// Links of this click still waiting for their road or on it.
        std::size_t waiting = 0;
        /// True once a hand-off took the tokens.
        bool taken = false;

        /// The tokens for a program brought to the front: the first call gets them, later ones none.
        platform::Activation take();
    };
    /// One waiting link: the request (link, source, held keys), its click and how it came.
    struct Item {
        Request request;
        /// The click that brought it; none for a link without one (a continued web page, a file).
        std::shared_ptr<Click> click;
        /// It came before the program finished its launch.
        bool cold = false;
        /// When it arrived (system uptime).
        double arrivalUptime = 0;
        /// Who handed it over (its process, or its connection's name on the bus when the process is unknown); empty
        /// for this process's own links.
        std::string caller;
    };
    /// How many links may wait: in all, and from one caller; and how many more callers with nothing waiting may add
    /// past `all`. Each holds at least the most links one call may carry.
    struct Limits {
        std::size_t all = 1000;
        std::size_t perCaller = 200;
        std::size_t newcomers = 1000;
    };
    /// The most callers remembered as having had a turn while none of their links waits.
    static constexpr std::size_t mostRemembered = 4096;
    /// Takes one link to the end of its road.
    using Road = std::function<void(const Item &)>;

    /// A held queue whose links go to `road`, bounded by the default limits.
    explicit HandOffQueue(Road road, QObject *parent = nullptr);
    /// A held queue whose links go to `road`, bounded by `limits`.
    HandOffQueue(Road road, Limits limits, QObject *parent = nullptr);

    /// True when `count` more links of `caller` stay within the limits: for a caller with links waiting, in all and
    /// for the caller; for one with none, `all` and `newcomers` together (a flood of callers that keep links waiting
    /// never leaves a click without room).
    bool hasRoom(const std::string &caller, std::size_t count) const;
    /// Adds a link behind those of its caller; its road starts at a later turn of the event loop, once released.
    /// Whoever accepts links asks `hasRoom` first: a link pushed past the limits is still kept.
    void push(Item item);
    /// Ends the hold: the links held until now take their road one per turn, the first at the next turn or through
    /// `takeFirst`; later links follow as they come.
    void release();
    /// True until `release`.
    bool held() const { return m_held; }
    /// Takes the next waiting link now, in this turn (the link a start came for); nothing when none waits.
    void takeFirst();
    /// Takes every waiting link now, in turn order (quitting).
    void drain();
    /// How many links wait.
    std::size_t size() const { return m_size; }
    /// How many links of `caller` wait.
    std::size_t waitingFrom(const std::string &caller) const;
    /// The links waiting, in the order they will be taken.
    std::vector<Item> items() const;

private:
    /// Notes that `caller` just had a turn, forgetting the earliest past `mostRemembered`.
    void served(const std::string &caller);

    // the links of one caller, in the order it sent them
    struct Line {
        std::string caller;
        std::deque<Item> items;
    };

    Road m_road;
    Limits m_limits;
    // the callers with links waiting, the next to take a turn first; the first `m_unserved` have had none yet
    std::deque<Line> m_lines;
    std::size_t m_unserved = 0;
    std::size_t m_size = 0;
    // the callers that had a turn, the one that had it longest ago first; and where each is in that order
    std::list<std::string> m_served;
    std::unordered_map<std::string, std::list<std::string>::iterator> m_servedAt;
    QTimer *m_timer;
    bool m_held = true;
};

/// Ends the desktop's startup feedback (the busy pointer) of a click that opened no window of a program: through the
/// desktop's own call when it has one; nothing for a click without a startup id.
void completeStartup(const DesktopServices &desktop, const platform::Activation &activation);

} // namespace brantle
