// GateStreams: what the bus gate makes of the bytes each side writes, without any I/O of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/BusGateCaller.h"
#include "Platform/BusGateFrames.h"

namespace platform
{

/// What the bus gate lets in from the bus.
struct GateLimits {
    /// What a call is to the gate, by the method it runs.
    enum class Kind {
        ordinary,
        wide,
        shared
    };

    /// The largest message.
    std::uint64_t message = 0;
    /// The largest call unless it is `wideMember` of `wideInterface`, which may take `message`.
    std::uint64_t call = 0;
    std::string wideInterface;
    std::string wideMember;
    /// What the calls not yet answered may come to, `GateStreams::perCall` added for each, with the wide call among
    /// them; with any other call among them, `callWaiting`.
    std::uint64_t waiting = 0;
    std::uint64_t callWaiting = 0;
    /// A call of at most `small` bytes may also take room of `smallWaiting` that no larger call takes, so a click
    /// finds room while large calls fill the rest.
    std::uint64_t small = 0;
    std::uint64_t smallWaiting = 0;
    /// The most calls of one caller that may wait at once, so that no caller fills the room alone.
    std::uint32_t perCaller = 0;
    /// Calls of `sharedMember` of `sharedInterface` all wait for one slow job and are answered together when it
    /// ends: of at most `small` bytes each, they take room of `sharedWaiting` of their own and nothing else, and are
    /// handed on at once without waiting for their turn, so however many wait a click finds room and its turn.
    std::string sharedInterface;
    std::string sharedMember;
    std::uint64_t sharedWaiting = 0;
    /// True to ask the bus daemon, once the client has said Hello, to tell of every name that loses its owner, and
    /// for the process ID of each caller before its first call is handed on: the client then learns both from the
    /// gate (`GateStreams::caller`) and never waits for the bus while it handles a call.
    bool askCallers = false;

    /// What a call of `member` of `interface` is. A call that names no interface runs the member of whichever
    /// interface of the client has it (no two of them have a member of the same name), so it counts as that member.
    Kind kindOf(const std::optional<std::string> &interface, const std::optional<std::string> &member) const;
};

/// The two streams between a client and the bus. First the authentication's lines pass both ways, except the
/// client's request to pass file descriptors, which is refused here; after the client's BEGIN, messages. A message
/// from the bus larger than its limit is dropped as its bytes come, and so is a call while the calls passed before
/// and not yet answered by the client leave no room for it or its caller has as many waiting as it may; a call among
/// them that waits for a reply gets an error reply (`InstanceClient::busyError` when it may be sent again shortly),
/// put into the client's stream between two of its messages. The calls let in are handed to the client a few at a
/// time (the shared calls at once, beside them), those of the caller handed the fewest first (a caller's own in order;
/// a call of the client to itself after every call let in before it), so a click waits for no flood of other callers.
/// A caller stays known, with what it was handed, while it is on the bus (the `mostKnown` that waited longest without
/// a call are forgotten first), so one that floods one call at a time never looks new. With `askCallers`, a caller's
/// calls wait until the bus has said its process ID: asked in the bus stream, or, when asked apart, on a connection of
/// the gate's own (`takeQuestions`, answered through `told`) whose answer never waits behind what the bus has queued
/// for the client. The client's error answer of the bus library's own errors (an
/// unknown object or method, which repeat what was called) goes without its text when it is long. A call that passes
/// is answered by the client even when its caller wants no answer (that answer goes no further), so what waits is
/// always known. Callers that connect to the gate straight (its door's peers, `peerCame`) are served beside those of
/// the bus, under the same rules: their calls are let in or refused by the same rooms and shares, take their turns
/// among the others', and the client's answers to them go to their own buffers (`toPeer`), never to the bus.
/// Whatever a side is given comes out of the other side's buffer, which the caller writes and empties.
class GateStreams final
{
public:
    /// What a call passed to the client counts for besides its bytes: the client's own bookkeeping of it.
    static constexpr std::uint64_t perCall = 4096;
    /// The most calls handed to the client and not yet answered, the shared ones aside; the others let in wait in the
    /// gate for their turn.
    static constexpr std::uint32_t handing = 4;
    /// The most callers kept known while none of their calls waits.
    static constexpr std::size_t mostKnown = 4096;
    /// How the names of the door's peers start: the bus names its connections ":1.N", never so.
    static constexpr std::string_view peerPrefix = ":door.";

    /// Streams letting messages through from the bus within `limits`; with `askApart` the callers' process IDs are
    /// asked through `takeQuestions` instead of in the bus stream.
    explicit GateStreams(GateLimits limits, bool askApart = false);

    /// Takes bytes the client wrote; false when they break the protocol (the relay must end).
    [[nodiscard]] bool fromClient(std::string_view bytes);
    /// Takes bytes the bus wrote; false when they break the protocol (the relay must end).
    [[nodiscard]] bool fromBus(std::string_view bytes);
    /// What is to be written to the bus; the writer erases what it wrote.
    std::string &toBus() { return m_up.out; }
    /// What is to be written to the client; the writer erases what it wrote.
    std::string &toClient() { return m_down.out; }
    /// What the gate knows of `caller` (a unique name on the bus): whether it left, and its process ID once the bus
    /// said it. Nothing for a caller the gate does not know.
    CallerLookup caller(const std::string &name) const;
    /// The callers to ask the bus about apart since the last call, each once; `told` takes each answer.
    std::vector<std::string> takeQuestions() { return std::exchange(m_questions, {}); }
    /// Takes what the bus said, apart, of `caller`: its calls held for it go on in their turn.
    void told(const std::string &caller, const CallerLookup &said);

    /// A caller connected straight to the gate (the door), not through the bus, as `name` (a unique name the bus
    /// never gives), by the process `pid` as the kernel says: its calls are let in, wait, take turns and are answered
    /// as any caller's, and the client's answers to it go to `toPeer(name)`.
    void peerCame(const std::string &name, int pid);
    /// The peer `name` has gone: it counts as a caller that left the bus.
    void peerLeft(const std::string &name);
    /// True when the call of the peer `name` whose fixed header and header fields are `header` and `fields` is let
    /// in (its bytes are to come whole to `takePeerCall`); else, for a call that waits for its answer, the gate's
    /// refusal is put in `toPeer(name)`.
    [[nodiscard]] bool
    admitPeerCall(const std::string &name, const BusFrame::Header &header, const BusFrame::Fields &fields);
    /// Takes the whole call `serial` of the peer `name` let in, as the client is to read it, to be handed on in its
    /// turn; none when it never came whole or broke the protocol, which frees its room.
    void takePeerCall(const std::string &name, std::uint32_t serial, std::optional<std::string> bytes);
    /// What is to be written to the peer `name`; null for no peer. The writer erases what it wrote.
    std::string *toPeer(const std::string &name);
    /// True while calls of `name` wait for the client's answer.
    bool hasCallsOf(const std::string &name) const;

private:
    /// The most bytes of header fields of a call or an answer the gate holds to look at: a call with more is answered
    /// once they went by, an answer with more passes unread.
    static constexpr std::uint32_t mostFields = 64 * 1024;

    struct Stream {
        enum class Phase {
            lines,
            fixed,
            pass,
            fields,
            scan,
            hold,
            drop,
            // a small message of the bus kept whole until it has been looked at
            whole
        };
        Phase phase = Phase::lines;
        // an unfinished line, the fixed header read so far, or with it the header fields of a message looked at
        std::string pending;
        BusFrame::Header header;
        // the bytes of the current message still to pass or drop
        std::uint64_t left = 0;
        std::string out;
    };

    // The room a call takes: the one all calls share, the one only small calls use, or the shared calls' own.
    enum class Room {
        main,
        small,
        shared
    };

    struct Call {
        std::uint64_t cost = 0;
        bool answerWanted = true;
        Room room = Room::main;
    };

    // A call let in and not yet handed to the client, in the order of all such calls.
    struct Held {
        std::string bytes;
        std::uint64_t order = 0;
        bool toItself = false;
        // handed on without waiting for a turn
        bool shared = false;
    };

    // A caller the gate knows: its calls waiting for their turn, how many are not answered yet, how many were handed;
    // what the bus said of it (process ID, whether it left) and whether the gate waits for that; since when it has no
    // call waiting.
    struct Caller {
        std::deque<Held> held;
        std::uint32_t waiting = 0;
        std::uint64_t handed = 0;
        CallerLookup known;
        bool asked = false;
        bool asking = false;
        std::uint64_t idleSince = 0;
    };

    // What the gate makes of a call: the room it takes (none: refused), the most its kind may have, whether it fits.
    struct Verdict {
        std::optional<Room> room;
        std::uint64_t limit = 0;
        bool fits = false;
        bool shared = false;
    };

    // A peer of the door: its process, and what waits to be written to it.
    struct Peer {
        int pid = 0;
        std::string out;
    };

    /// The serial of the gate's own message after `serial`: counting down, the gate's serials never meet those of the
    /// client, which count up from 1.
    static std::uint32_t nextOwnSerial(std::uint32_t serial) { return serial > 1 ? serial - 1 : 0xFFFFFFFF; }
    Verdict judge(const std::string &caller, const BusFrame::Header &header, const BusFrame::Fields &fields) const;
    /// Counts the call let in as waiting for the client's answer.
    void enter(const std::string &caller, const BusFrame::Header &header, Room room);
    /// The error answering a call refused, sent as `serial`.
    std::string refusal(const std::string &caller,
        const BusFrame::Header &header,
        const Verdict &verdict,
        std::uint32_t serial) const;
    /// Hands the client's answer to a peer, once whole, to that peer.
    void answerPeer();
    bool takeLine(Stream &stream, std::string_view &bytes, std::string &line);
    bool takeFixed(Stream &stream, std::string_view &bytes);
    /// Sends the message's fixed header on, then its rest as it comes.
    static void sendHeaderOn(Stream &stream);
    /// Drops the message's bytes held so far, then its rest as it comes.
    static void dropRest(Stream &stream);
    /// Takes the message's bytes that came, up to its end: sent on when `keep`, else dropped.
    static void pass(Stream &stream, std::string_view &bytes, bool keep);
    /// Collects the header fields after the fixed header; true once all are there.
    static bool takeFields(Stream &stream, std::string_view &bytes);
    /// Decides on a message of the bus once its fixed header came.
    void lookAtBusMessage();
    /// Passes or drops a call of the bus once its header fields came.
    void lookAtCall();
    /// Keeps the call let in whole, to be handed on in its turn.
    void holdCall();
    /// Hands held calls to the client while it has fewer than `handing` to answer, between two messages of the bus.
    void handOn();
    /// Answers a call whose header fields are too many to look at, once they went by.
    void lookAtScannedCall();
    /// The room a call of `caller` costing `cost` takes; none when there is none.
    std::optional<Room>
    roomFor(const std::string &caller, std::uint64_t cost, bool wide, bool small, bool shared) const;
    std::uint64_t &taken(Room room);
    /// Passes or swallows an answer of the client once its header fields came.
    void lookAtAnswer();
    void answer(const std::string &reply);
    void putAnswers();
    /// Passes or swallows a small message of the bus that is no call once it came whole.
    void lookAtNotice();
    /// Asks the bus daemon for the process ID of `caller`, whose calls wait for the answer.
    void ask(const std::string &caller, Caller &record);
    /// Records what the bus said of `caller`.
    void heard(const std::string &caller, const CallerLookup &said);
    /// Forgets `caller` once it left with no call waiting; notes when a caller's last call was answered, and forgets
    /// those that waited longest once too many are known.
    void settle(std::map<std::string, Caller>::iterator caller);

    GateLimits m_limits;
    bool m_askApart = false;
    std::vector<std::string> m_questions;
    // the calls passed to the client and not yet answered, by caller and serial, and what they count for in all
    std::map<std::pair<std::string, std::uint32_t>, Call> m_calls;
    std::uint64_t m_waiting = 0;
    std::uint64_t m_smallWaiting = 0;
    std::uint64_t m_sharedWaiting = 0;
    // the callers among them, and how many calls the client has to answer now, the shared ones aside
    std::map<std::string, Caller> m_callers;
    std::uint32_t m_handed = 0;
    // the callers with calls waiting for their turn
    std::set<std::string> m_queued;
    // the callers as their last calls were answered, the earliest first, with the stamp each had then
    std::deque<std::pair<std::string, std::uint64_t>> m_idle;
    std::uint64_t m_idleStamp = 0;
    // the gate's own calls to the bus daemon by serial, with the caller each asks about (empty for the match)
    std::map<std::uint32_t, std::string> m_asked;
    bool m_clientSpoke = false;
    bool m_listening = false;
    // the call let in whose bytes are coming, and the order of the last held
    Held m_holding;
    std::string m_holder;
    std::uint64_t m_order = 0;
    // the header fields of a call too large to keep, read as they pass
    std::optional<BusFrame::FieldScanner> m_scanner;
    Stream m_up;
    Stream m_down;
    // error replies and the gate's own calls waiting for the end of the client's current message
    std::string m_answers;
    std::uint32_t m_serial = 0xFFFFFFFF;
    // the peers of the door by name, the one the client's current answer goes to, and the serials of the gate's
    // refusals to peers
    std::map<std::string, Peer> m_peers;
    std::string m_upPeer;
    std::uint32_t m_peerSerial = 0xFFFFFFFF;
};

} // namespace platform
