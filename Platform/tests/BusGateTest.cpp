// Tests of BusGate: what passes, what is dropped and who is answered, and who may connect; the test plays the bus.
#include "Platform/BusGate.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/BusGateFrames.h"
#include "Platform/tests/GateWire.h"
#include "testsupport/BusMessageBytes.h"

using namespace platform;
using namespace GateWire;
using testsupport::bytesOf;

namespace
{

constexpr std::uint64_t limit = 256 * 1024;
// room for one call as large as the limit and a few small ones
constexpr std::uint64_t waiting = limit + 64 * 1024;

enum class Kind {
    call,
    callWithoutReply,
    // a call of another method, which may be only a quarter as large
    otherCall,
    // the same call naming no interface, which the client runs all the same
    otherCallNamingNoInterface,
    signal
};

// A message from `sender` as the bus hands it on, `size` bytes in all: one string argument fills it up.
std::string message(Kind kind,
    GDBusMessageByteOrder order,
    std::uint32_t serial,
    std::size_t size,
    const std::string &sender = ":1.7",
    const std::string &path = "/a")
{
    const auto build = [&](std::size_t text) {
        GDBusMessage *built = kind == Kind::signal
            ? g_dbus_message_new_signal(path.c_str(), "org.example.A", "Said")
            : g_dbus_message_new_method_call("org.example.Gated",
                path.c_str(),
                kind == Kind::otherCallNamingNoInterface ? nullptr : "org.example.A",
                kind == Kind::otherCall || kind == Kind::otherCallNamingNoInterface ? "Other" : "Take");
        if (kind == Kind::callWithoutReply) {
            g_dbus_message_set_flags(built, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
        }
        g_dbus_message_set_byte_order(built, order);
        g_dbus_message_set_serial(built, serial);
        g_dbus_message_set_sender(built, sender.c_str());
        g_dbus_message_set_body(built, g_variant_new("(s)", std::string(text, 'a').c_str()));
        return bytesOf(built);
    };
    return build(size - build(0).size());
}

// Small calls: a click's few hundred bytes, and a room of their own for a few.
constexpr std::uint64_t small = 4096;
constexpr std::uint64_t smallWaiting = 8 * (small + 4096);
constexpr std::uint32_t perCaller = 4;

// Limits with room for clicks, and `shared` bytes for the calls of "Other", which all wait for one job of the client.
GateLimits clickLimits(std::uint64_t shared = 0)
{
    return GateLimits{limit,
        limit / 4,
        "org.example.A",
        "Take",
        waiting,
        waiting,
        small,
        smallWaiting,
        perCaller,
        "org.example.A",
        shared > 0 ? "Other" : "",
        shared};
}

// The gate over a bus the test plays, and the client connected to it.
struct Rig {
    explicit Rig(
        GateLimits limits = {limit, limit / 4, "org.example.A", "Take", waiting, waiting, 0, 0, 100, {}, {}, 0},
        BusGate::CallerQuestion ask = {})
    {
        int pair[2] = {-1, -1};
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        bus = pair[0];
        auto opened = BusGate::overSocket(pair[1], limits, std::move(ask));
        EXPECT_TRUE(opened.hasValue()) << opened.describe();
        if (opened.hasValue()) {
            gate = std::move(opened.value());
        }
    }
    ~Rig()
    {
        ::close(client);
        ::close(bus);
    }
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    // Connects the client and goes through the authentication as libdbus does.
    void authenticate()
    {
        client = connectTo(socketAddress(*gate));
        ASSERT_GE(client, 0);
        GateWire::authenticate(client, bus, true);
    }

    int bus = -1;
    int client = -1;
    std::unique_ptr<BusGate> gate;
};

constexpr std::string_view tooLarge = "Too much at once: at most 262144 bytes in one call.";
constexpr std::string_view otherTooLarge = "Too much at once: at most 65536 bytes in one call.";
constexpr std::string_view busy = "Busy: earlier calls wait for their answers; try again shortly.";

// Checks that `bytes` is the gate's answer to the call `serial` of ":1.7", saying `why`.
void expectRefused(const std::string &bytes, std::uint32_t serial, std::string_view why = tooLarge)
{
    const bool isBusy = why == busy;
    GDBusMessage *answer = g_dbus_message_new_from_blob(reinterpret_cast<guchar *>(const_cast<char *>(bytes.data())),
        bytes.size(),
        G_DBUS_CAPABILITY_FLAGS_NONE,
        nullptr);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(g_dbus_message_get_message_type(answer), G_DBUS_MESSAGE_TYPE_ERROR);
    EXPECT_STREQ(g_dbus_message_get_error_name(answer),
        isBusy ? "com.gantrix.Brantle.Error.Busy" : "org.freedesktop.DBus.Error.LimitsExceeded");
    EXPECT_EQ(g_dbus_message_get_reply_serial(answer), serial);
    EXPECT_STREQ(g_dbus_message_get_destination(answer), ":1.7");
    EXPECT_NE(g_dbus_message_get_flags(answer) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED, 0);
    const gchar *text = nullptr;
    g_variant_get(g_dbus_message_get_body(answer), "(&s)", &text);
    EXPECT_EQ(std::string_view(text), why);
    g_object_unref(answer);
}

constexpr auto little = G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN;
constexpr auto big = G_DBUS_MESSAGE_BYTE_ORDER_BIG_ENDIAN;

// What passed each way while the bus sent `messages`: what reached the client, how many the gate answered busy.
struct Tally {
    std::vector<std::string> passed;
    int busy = 0;
};

// Sends `messages` from the bus while the client reads, then a mark each way, and counts what came before the marks.
Tally sendFromBus(Rig &rig, const std::vector<std::string> &messages, std::uint32_t &marks)
{
    const std::string mark = message(Kind::signal, little, ++marks, 200);
    std::string all;
    for (const std::string &one : messages) {
        all += one;
    }
    all += mark;
    std::thread writer([&] {
        writeAll(rig.bus, all);
    });
    Tally tally;
    for (std::string got = readMessage(rig.client); got != mark && !got.empty(); got = readMessage(rig.client)) {
        tally.passed.push_back(got);
    }
    writer.join();
    const std::string own = message(Kind::signal, little, ++marks, 200);
    writeAll(rig.client, own);
    for (std::string got = readMessage(rig.bus); got != own && !got.empty(); got = readMessage(rig.bus)) {
        GDBusMessage *answer = parsed(got);
        EXPECT_NE(answer, nullptr);
        if (answer != nullptr) {
            EXPECT_STREQ(g_dbus_message_get_error_name(answer), "com.gantrix.Brantle.Error.Busy");
            g_object_unref(answer);
        }
        ++tally.busy;
    }
    return tally;
}

} // namespace

TEST(BusGate, PassesWhatFitsAndDropsTheRestAnsweringOnlyACallerWhoWaits)
{
    Rig rig;
    ASSERT_NE(rig.gate, nullptr);
    rig.authenticate();
    struct Case {
        const char *label;
        Kind kind;
        GDBusMessageByteOrder order;
        std::size_t size;
        bool passes;
        bool answered;
    };
    const Case cases[] = {
        {"a call as large as the limit", Kind::call, little, limit, true, false},
        {"one in big-endian order", Kind::call, big, limit, true, false},
        {"a call one byte larger", Kind::call, little, limit + 1, false, true},
        {"one in big-endian order", Kind::call, big, limit + 1, false, true},
        {"a call of many times the limit, dropped as it streams", Kind::call, little, 16 * limit, false, true},
        {"a call whose caller waits for no reply", Kind::callWithoutReply, little, limit + 1, false, false},
        {"a call of another method as large as such calls may be", Kind::otherCall, big, limit / 4, true, false},
        {"one a byte larger", Kind::otherCall, little, limit / 4 + 1, false, true},
        {"a signal", Kind::signal, little, 16 * limit, false, false},
        {"a small signal", Kind::signal, big, 200, true, false},
    };
    std::uint32_t serial = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string sent = message(c.kind, c.order, ++serial, c.size);
        ASSERT_EQ(sent.size(), c.size);
        const std::string next = message(Kind::signal, little, ++serial, 200);
        // written while the client reads: what passes does not fit into the sockets' buffers
        std::thread writer([&] {
            writeAll(rig.bus, sent);
            writeAll(rig.bus, next);
        });
        if (c.passes) {
            EXPECT_TRUE(readBytes(rig.client, sent.size()) == sent);
        }
        // nothing of a dropped message came before the next one
        EXPECT_EQ(readMessage(rig.client), next);
        writer.join();
        if (c.passes && (c.kind == Kind::call || c.kind == Kind::otherCall)) {
            // answered, the call leaves room for the next
            const std::uint32_t call = serial - 1;
            const std::string answer = answerTo(call, ++serial);
            writeAll(rig.client, answer);
            EXPECT_EQ(readMessage(rig.bus), answer);
        }

        const std::string fromClient = message(Kind::call, little, ++serial, 200);
        writeAll(rig.client, fromClient);
        if (c.answered) {
            expectRefused(readMessage(rig.bus), serial - 2, c.kind == Kind::otherCall ? otherTooLarge : tooLarge);
        }
        EXPECT_EQ(readMessage(rig.bus), fromClient);
    }
}

TEST(BusGate, LetsCallsInOnlyWhileThoseNotYetAnsweredLeaveRoom)
{
    Rig rig;
    ASSERT_NE(rig.gate, nullptr);
    rig.authenticate();
    enum class Then {
        passes,
        passesAskingForAnAnswer,
        answeredBusy,
        dropped,
        answerPasses,
        answerGoesNoFurther,
    };
    struct Step {
        const char *label;
        Kind kind;
        std::size_t size;
        std::uint32_t serial;
        Then then;
    };
    // a size of 0: the client answers the call `serial`
    const Step steps[] = {
        {"a call as large as the limit", Kind::call, limit, 1, Then::passes},
        {"a small call of another caller meanwhile", Kind::call, 1000, 2, Then::passes},
        {"a large call while the first waits", Kind::call, limit / 2, 3, Then::answeredBusy},
        {"one whose caller wants no answer", Kind::callWithoutReply, limit / 2, 4, Then::dropped},
        {"a small call reusing a serial that waits", Kind::call, 1000, 2, Then::answeredBusy},
        {"the first call answered", Kind::call, 0, 1, Then::answerPasses},
        {"a large call now", Kind::call, limit / 2, 5, Then::passes},
        {"a small one whose caller wants no answer", Kind::callWithoutReply, 1000, 6, Then::passesAskingForAnAnswer},
        {"that one answered", Kind::call, 0, 6, Then::answerGoesNoFurther},
        {"a call never passed answered", Kind::call, 0, 3, Then::answerPasses},
        {"the small call answered", Kind::call, 0, 2, Then::answerPasses},
        {"the large call answered", Kind::call, 0, 5, Then::answerPasses},
        {"a call as large as the limit again", Kind::call, limit, 7, Then::passes},
    };
    std::uint32_t marks = 1000;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.label);
        const std::string mark = message(Kind::signal, little, ++marks, 200);
        if (step.size == 0) {
            const std::string answer = answerTo(step.serial, ++marks);
            writeAll(rig.client, answer + mark);
            if (step.then == Then::answerPasses) {
                EXPECT_EQ(readMessage(rig.bus), answer);
            }
            EXPECT_EQ(readMessage(rig.bus), mark);
            continue;
        }
        const std::string sent = message(step.kind, little, step.serial, step.size);
        std::thread writer([&] {
            writeAll(rig.bus, sent + mark);
        });
        if (step.then == Then::passes || step.then == Then::passesAskingForAnAnswer) {
            std::string expected = sent;
            if (step.then == Then::passesAskingForAnAnswer) {
                expected[2] = static_cast<char>(expected[2] & ~G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
            }
            EXPECT_TRUE(readBytes(rig.client, sent.size()) == expected);
        }
        EXPECT_EQ(readMessage(rig.client), mark);
        writer.join();
        const std::string own = message(Kind::signal, little, ++marks, 200);
        writeAll(rig.client, own);
        if (step.then == Then::answeredBusy) {
            expectRefused(readMessage(rig.bus), step.serial, busy);
        }
        EXPECT_EQ(readMessage(rig.bus), own);
    }
}

TEST(BusGate, AnswersBetweenTwoMessagesOfTheClient)
{
    Rig rig;
    ASSERT_NE(rig.gate, nullptr);
    rig.authenticate();
    const std::string own = message(Kind::call, little, 5, 1000);
    writeAll(rig.client, std::string_view(own).substr(0, 500));
    const std::string tooLarge = message(Kind::call, big, 9, limit + 100);
    const std::string next = message(Kind::signal, little, 10, 200);
    std::thread writer([&] {
        writeAll(rig.bus, tooLarge);
        writeAll(rig.bus, next);
    });
    // the gate has taken the call in once the next message came
    EXPECT_EQ(readMessage(rig.client), next);
    writer.join();
    writeAll(rig.client, std::string_view(own).substr(500));
    EXPECT_EQ(readMessage(rig.bus), own);
    expectRefused(readMessage(rig.bus), 9);
}

TEST(BusGate, EndsTheRelayOnWhatBreaksTheProtocol)
{
    struct Case {
        const char *label;
        bool fromBus;
        bool authenticated;
        std::string bytes;
    };
    const Case cases[] = {
        {"a message in no byte order", true, true, "X" + std::string(15, '\1')},
        {"a message of another protocol version", true, true, std::string("l\1\0\2", 4) + std::string(12, '\1')},
        {"a client's message of no type", false, true, std::string("l\0\0\1", 4) + std::string(12, '\1')},
        {"an authentication line without end", false, false, std::string(20000, 'A')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Rig rig;
        ASSERT_NE(rig.gate, nullptr);
        if (c.authenticated) {
            rig.authenticate();
        } else {
            rig.client = connectTo(socketAddress(*rig.gate));
        }
        writeAll(c.fromBus ? rig.bus : rig.client, c.bytes);
        // both connections closed, and nothing of the broken bytes passed
        EXPECT_EQ(readBytes(rig.client, 1), "");
        EXPECT_EQ(readBytes(rig.bus, 1), "");
    }
}

TEST(BusGate, TakesOneConnectionOfThisProcessOnly)
{
    Rig rig;
    ASSERT_NE(rig.gate, nullptr);
    const sockaddr_un where = socketAddress(*rig.gate);
    const std::filesystem::path folder = std::filesystem::path(where.sun_path).parent_path();
    // a private folder of this user's
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);

    // another process (a child of this one) is turned away
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = connectTo(where);
        pollfd closed{fd, POLLIN, 0};
        char byte = 0;
        ::_exit(fd >= 0 && ::poll(&closed, 1, patienceMs) == 1 && ::recv(fd, &byte, 1, 0) == 0 ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process's connection was not closed";

    // this process's own connection is taken and relayed, and then the socket and its folder are gone
    rig.authenticate();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_LT(connectTo(where), 0);
}

// The client's answer to the call `call` it was handed, sent as `serial`.
std::string answerToHanded(const std::string &call, std::uint32_t serial)
{
    GDBusMessage *handed = parsed(call);
    EXPECT_NE(handed, nullptr);
    if (handed == nullptr) {
        return {};
    }
    std::string answer = answerTo(g_dbus_message_get_serial(handed), serial, g_dbus_message_get_sender(handed));
    g_object_unref(handed);
    return answer;
}

TEST(BusGate, LeavesAClickRoomAndItsTurnWhateverOthersKeepWaiting)
{
    struct Attack {
        const char *label;
        int callers;
        int calls;
        std::size_t size;
        int letIn;
        // each caller calls again as soon as its call is answered, so it never has more than one waiting
        bool again = false;
    };
    const Attack attacks[] = {
        // their calls and what each costs the client besides fill the room but for a few hundred bytes
        {"three callers keep a large call each waiting", 3, 1, 105000, 3},
        {"ten callers send twenty small calls each", 10, 20, 300, 10 * static_cast<int>(perCaller)},
        {"one caller sends fifty small calls", 1, 50, 300, static_cast<int>(perCaller)},
        {"ten callers call again once answered", 10, 1, 300, 10, true},
    };
    for (const Attack &attack : attacks) {
        SCOPED_TRACE(attack.label);
        Rig rig(clickLimits());
        ASSERT_NE(rig.gate, nullptr);
        rig.authenticate();
        std::uint32_t marks = 100000;
        std::vector<std::string> calls;
        for (int call = 0; call < attack.calls; ++call) {
            for (int caller = 0; caller < attack.callers; ++caller) {
                calls.push_back(message(Kind::call,
                    little,
                    static_cast<std::uint32_t>(call + 1),
                    attack.size,
                    ":1." + std::to_string(100 + caller)));
            }
        }
        const Tally held = sendFromBus(rig, calls, marks);
        EXPECT_EQ(held.busy, attack.callers * attack.calls - attack.letIn);
        // a few are handed to the client; the others wait in the gate
        EXPECT_EQ(held.passed.size(), std::min<std::size_t>(attack.letIn, GateStreams::handing));
        std::deque<std::string> handed(held.passed.begin(), held.passed.end());
        // the client answers as many as there are callers: the gate hands each caller's calls in turn, so every
        // caller has had one handed on
        std::uint32_t again = 1000;
        const auto answerOne = [&] {
            const std::string answer = answerToHanded(handed.front(), ++marks);
            GDBusMessage *call = parsed(handed.front());
            const std::string caller = call != nullptr ? g_dbus_message_get_sender(call) : "";
            g_clear_object(&call);
            handed.pop_front();
            writeAll(rig.client, answer);
            EXPECT_EQ(readMessage(rig.bus), answer);
            if (attack.again) {
                writeAll(rig.bus, message(Kind::call, little, ++again, attack.size, caller));
            }
        };
        const auto handedOn = [&] {
            for (std::string &next : sendFromBus(rig, {}, marks).passed) {
                handed.push_back(std::move(next));
            }
        };
        for (int i = 0; i < std::min(attack.callers, attack.letIn - static_cast<int>(handed.size())); ++i) {
            answerOne();
            handedOn();
        }

        // none of them answered yet, every click of other callers is let in, and handed on as soon as the client
        // answers one call, before the calls that waited longer
        int clicks = 0;
        for (int click = 0; click < 40; ++click) {
            const std::string caller = ":2." + std::to_string(click);
            const std::string sent = message(Kind::call, little, 7, 300, caller);
            const Tally one = sendFromBus(rig, {sent}, marks);
            std::string got = one.passed.empty() ? std::string() : one.passed.front();
            if (one.passed.empty() && !handed.empty()) {
                answerOne();
                got = readMessage(rig.client);
            }
            clicks += got == sent && one.busy == 0 ? 1 : 0;
            const std::string answer = answerTo(7, ++marks, caller.c_str());
            writeAll(rig.client, answer);
            EXPECT_EQ(readMessage(rig.bus), answer);
            // the client's room goes to the next call that waited
            handedOn();
        }
        EXPECT_EQ(clicks, 40);
    }
}

// Calls that all wait for one slow job of the client (as many callers asking for the clipboard while its owner is
// silent) are handed on at once and bounded by a room of their own, past which their callers hear Busy: a click of
// another caller is handed on at once however many of them wait, and their room is free again once answered.
TEST(BusGate, CallsSharingOneJobNeverTakeAClicksRoomOrTurn)
{
    constexpr std::size_t sharedSize = 300;
    constexpr int room = 20;
    struct Flood {
        const char *label;
        int callers;
        int calls;
        int letIn;
        Kind kind = Kind::otherCall;
    };
    const Flood floods[] = {
        {"many callers with one call each", 40, 1, room},
        {"one caller with many calls", 1, 12, static_cast<int>(perCaller)},
        {"a few callers with many calls", 3, 6, 3 * static_cast<int>(perCaller)},
        // the client runs a call without an interface all the same: it is the same call to the gate
        {"many callers naming no interface", 60, 1, room, Kind::otherCallNamingNoInterface},
        {"a few callers naming no interface with many calls",
            3,
            6,
            3 * static_cast<int>(perCaller),
            Kind::otherCallNamingNoInterface},
    };
    for (const Flood &flood : floods) {
        SCOPED_TRACE(flood.label);
        Rig rig(clickLimits(room * (sharedSize + GateStreams::perCall)));
        ASSERT_NE(rig.gate, nullptr);
        rig.authenticate();
        std::uint32_t marks = 100000;
        const auto flooding = [&] {
            std::vector<std::string> calls;
            for (int call = 0; call < flood.calls; ++call) {
                for (int caller = 0; caller < flood.callers; ++caller) {
                    calls.push_back(message(flood.kind,
                        little,
                        static_cast<std::uint32_t>(call + 1),
                        sharedSize,
                        ":1." + std::to_string(100 + caller)));
                }
            }
            return sendFromBus(rig, calls, marks);
        };
        const Tally held = flooding();
        EXPECT_EQ(held.busy, flood.callers * flood.calls - flood.letIn);
        // all handed on at once, not a few at a time
        EXPECT_EQ(held.passed.size(), static_cast<std::size_t>(flood.letIn));

        // none of them answered, each click of another caller is let in and handed on at once, the first few of them
        // left waiting too (as many as the client is handed of other calls at a time, but one)
        int clicks = 0;
        for (int click = 0; click < 40; ++click) {
            const std::string caller = ":2." + std::to_string(click);
            const std::string sent = message(Kind::call, little, 7, 300, caller);
            const Tally one = sendFromBus(rig, {sent}, marks);
            clicks += one.passed.size() == 1 && one.passed.front() == sent && one.busy == 0 ? 1 : 0;
            if (click >= static_cast<int>(GateStreams::handing) - 1) {
                const std::string answer = answerTo(7, ++marks, caller.c_str());
                writeAll(rig.client, answer);
                EXPECT_EQ(readMessage(rig.bus), answer);
            }
        }
        EXPECT_EQ(clicks, 40);

        // the job ends: every waiting call is answered, and as many are let in again
        for (const std::string &call : held.passed) {
            const std::string answer = answerToHanded(call, ++marks);
            writeAll(rig.client, answer);
            EXPECT_EQ(readMessage(rig.bus), answer);
        }
        const Tally again = flooding();
        EXPECT_EQ(again.busy, held.busy);
        EXPECT_EQ(again.passed.size(), held.passed.size());
    }
}

// A message of the bus daemon itself to the client ":1.5": its answer to the call `call` (a number, or the error
// `error`), or with no call the signal that `name` lost its owner.
std::string fromDaemon(std::uint32_t serial,
    std::uint32_t call,
    std::optional<std::uint32_t> number,
    const char *error = nullptr,
    const char *name = nullptr)
{
    GDBusMessage *built = nullptr;
    if (name != nullptr) {
        built = g_dbus_message_new_signal("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged");
        g_dbus_message_set_body(built, g_variant_new("(sss)", name, name, ""));
    } else {
        built = g_dbus_message_new();
        g_dbus_message_set_message_type(built,
            error != nullptr ? G_DBUS_MESSAGE_TYPE_ERROR : G_DBUS_MESSAGE_TYPE_METHOD_RETURN);
        g_dbus_message_set_reply_serial(built, call);
        if (error != nullptr) {
            g_dbus_message_set_error_name(built, error);
            g_dbus_message_set_body(built, g_variant_new("(s)", "gone"));
        } else if (number) {
            g_dbus_message_set_body(built, g_variant_new("(u)", *number));
        }
    }
    g_dbus_message_set_sender(built, "org.freedesktop.DBus");
    g_dbus_message_set_destination(built, ":1.5");
    g_dbus_message_set_serial(built, serial);
    return bytesOf(built);
}

// The gate's own call to the bus daemon read from the bus: its member and string argument; its serial in `serial`.
std::pair<std::string, std::string> daemonCall(const std::string &bytes, std::uint32_t &serial)
{
    GDBusMessage *call = parsed(bytes);
    EXPECT_NE(call, nullptr);
    if (call == nullptr) {
        return {};
    }
    EXPECT_STREQ(g_dbus_message_get_destination(call), "org.freedesktop.DBus");
    serial = g_dbus_message_get_serial(call);
    const gchar *argument = "";
    if (GVariant *body = g_dbus_message_get_body(call);
        body != nullptr && g_variant_is_of_type(body, G_VARIANT_TYPE("(s)"))) {
        g_variant_get(body, "(&s)", &argument);
    }
    std::pair<std::string, std::string> said{g_dbus_message_get_member(call), argument};
    g_object_unref(call);
    return said;
}

// The gate's questions on a connection of its own, as the test answers them.
class Questions
{
public:
    BusGate::CallerQuestion asker()
    {
        return [this](const std::string &name, std::function<void(const CallerLookup &)> answer) {
            const std::lock_guard held(m_lock);
            m_asked.emplace_back(name, std::move(answer));
            m_came.notify_all();
        };
    }

    // Waits for the question about `name`, the first one asked, and answers it; false when none came.
    bool answer(const std::string &name, const CallerLookup &said)
    {
        std::unique_lock held(m_lock);
        if (!m_came.wait_for(held, std::chrono::milliseconds(patienceMs), [this] {
                return !m_asked.empty();
            })) {
            return false;
        }
        auto [asked, told] = std::move(m_asked.front());
        m_asked.pop_front();
        held.unlock();
        EXPECT_EQ(asked, name);
        told(said);
        return true;
    }

    bool none()
    {
        const std::lock_guard held(m_lock);
        return m_asked.empty();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_came;
    std::deque<std::pair<std::string, std::function<void(const CallerLookup &)>>> m_asked;
};

// Told to, the gate asks the bus daemon, once the client said Hello, to hear of every name losing its owner, and for
// the process ID of each new caller, whose calls wait for the answer; the client learns from the gate whether the
// caller left and its process ID, without asking the bus itself. Asked apart, on a connection of the gate's own, the
// question never goes into the relayed stream, where its answer would wait behind all the bus queued before it.
TEST(BusGate, TellsWhoEachCallerIsAndWhetherItLeftWithoutTheClientAsking)
{
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "asked apart" : "asked in the bus stream");
        GateLimits limits = clickLimits();
        limits.askCallers = true;
        Questions questions;
        Rig rig(limits, apart ? questions.asker() : BusGate::CallerQuestion{});
        ASSERT_NE(rig.gate, nullptr);
        rig.authenticate();
        const std::string hello = message(Kind::call, little, 1, 200);
        writeAll(rig.client, hello);
        EXPECT_EQ(readMessage(rig.bus), hello);
        std::uint32_t match = 0;
        const auto [member, rule] = daemonCall(readMessage(rig.bus), match);
        EXPECT_EQ(member, "AddMatch");
        EXPECT_NE(rule.find("member='NameOwnerChanged'"), std::string::npos);
        std::uint32_t marks = 5000;
        const std::string mark = message(Kind::signal, little, ++marks, 200);
        // the answer to the gate's own call goes no further
        writeAll(rig.bus, fromDaemon(++marks, match, std::nullopt) + mark);
        EXPECT_EQ(readMessage(rig.client), mark);

        struct Case {
            const char *label;
            std::optional<std::uint32_t> pid;
            const char *error;
            bool leavesWhileWaiting;
            CallerLookup known;
        };
        const Case cases[] = {
            {"a caller still there", 4242, nullptr, false, {false, 4242}},
            {"a caller gone before it was looked up",
                std::nullopt,
                "org.freedesktop.DBus.Error.NameHasNoOwner",
                false,
                {true, std::nullopt}},
            {"a caller the bus cannot say more of",
                std::nullopt,
                "org.freedesktop.DBus.Error.Failed",
                false,
                {false, std::nullopt}},
            {"a caller that leaves while its call waits for the client", 77, nullptr, true, {true, 77}},
        };
        int round = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.label);
            const std::string caller = ":1." + std::to_string(20 + round++);
            const std::string call = message(Kind::call, little, 3, 300, caller);
            const std::string before = message(Kind::signal, little, ++marks, 200);
            writeAll(rig.bus, call + before);
            // held until the bus daemon said who called
            EXPECT_EQ(readMessage(rig.client), before);
            EXPECT_EQ(rig.gate->caller(caller), CallerLookup{});
            if (apart) {
                // nothing more comes from the bus: the answer on the gate's own connection alone lets the call on
                const std::optional<int> pid =
                    c.pid ? std::optional<int>(static_cast<int>(*c.pid)) : std::optional<int>();
                EXPECT_TRUE(questions.answer(caller,
                    CallerLookup{c.error != nullptr && std::string_view(c.error).ends_with("NameHasNoOwner"), pid}));
            } else {
                std::uint32_t question = 0;
                EXPECT_EQ(daemonCall(readMessage(rig.bus), question),
                    (std::pair<std::string, std::string>{"GetConnectionUnixProcessID", caller}));
                writeAll(rig.bus, fromDaemon(++marks, question, c.pid, c.error));
            }
            EXPECT_EQ(readMessage(rig.client), call);
            if (c.leavesWhileWaiting) {
                const std::string left = fromDaemon(++marks, 0, std::nullopt, nullptr, caller.c_str());
                writeAll(rig.bus, left);
                EXPECT_EQ(readMessage(rig.client), left);
            }
            EXPECT_EQ(rig.gate->caller(caller), c.known);
            // answered, a caller that left is forgotten; one still there is not asked about again (a question in
            // the bus stream would come before the answer)
            const std::string answer = answerTo(3, ++marks, caller.c_str());
            writeAll(rig.client, answer);
            EXPECT_EQ(readMessage(rig.bus), answer);
            EXPECT_EQ(rig.gate->caller(caller), c.known.left ? CallerLookup{} : c.known);
            if (!c.known.left) {
                const std::string next = message(Kind::call, little, 4, 300, caller);
                writeAll(rig.bus, next);
                EXPECT_EQ(readMessage(rig.client), next);
                const std::string nextAnswer = answerTo(4, ++marks, caller.c_str());
                const std::string own = message(Kind::signal, little, ++marks, 200);
                writeAll(rig.client, nextAnswer + own);
                EXPECT_EQ(readMessage(rig.bus), nextAnswer);
                EXPECT_EQ(readMessage(rig.bus), own);
            }
        }
        EXPECT_TRUE(questions.none()) << "a caller was asked about twice";
    }
}

// A call is judged by the method the client runs for it, whether or not it names its interface.
TEST(BusGate, JudgesACallByTheMethodItRunsWithOrWithoutItsInterface)
{
    using Kind = GateLimits::Kind;
    struct Case {
        const char *label;
        std::optional<std::string> interface;
        std::string member;
        Kind kind;
    };
    const Case cases[] = {
        {"the wide call", "org.example.A", "Take", Kind::wide},
        {"the wide call naming no interface", std::nullopt, "Take", Kind::wide},
        {"its member in another interface", "org.example.B", "Take", Kind::ordinary},
        {"the shared call", "org.example.A", "Other", Kind::shared},
        {"the shared call naming no interface", std::nullopt, "Other", Kind::shared},
        {"its member in another interface", "org.example.B", "Other", Kind::ordinary},
        {"another member", "org.example.A", "Else", Kind::ordinary},
        {"another member naming no interface", std::nullopt, "Else", Kind::ordinary},
    };
    const GateLimits limits = clickLimits(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(limits.kindOf(c.interface, c.member), c.kind);
    }
    // without a shared call, none is shared however it is named
    EXPECT_EQ(clickLimits().kindOf(std::nullopt, "Other"), Kind::ordinary);
    EXPECT_EQ(clickLimits().kindOf(std::nullopt, ""), Kind::ordinary);
}

// The client's call to itself (as when it makes sure every call that came before has reached it) is handed on only
// after every call let in before it, though its caller was handed nothing yet.
TEST(BusGate, HandsTheClientsCallToItselfAfterThoseLetInBefore)
{
    Rig rig;
    ASSERT_NE(rig.gate, nullptr);
    rig.authenticate();
    std::uint32_t marks = 1000;
    std::vector<std::string> calls;
    for (std::uint32_t serial = 1; serial <= 8; ++serial) {
        calls.push_back(message(Kind::call, little, serial, 300, ":1.100"));
    }
    GDBusMessage *ping = g_dbus_message_new_method_call(":1.5", "/", "org.freedesktop.DBus.Peer", "Ping");
    g_dbus_message_set_serial(ping, 3);
    g_dbus_message_set_sender(ping, ":1.5");
    const std::string toItself = bytesOf(ping);
    calls.push_back(toItself);
    std::vector<std::string> order;
    for (std::string &got : sendFromBus(rig, calls, marks).passed) {
        order.push_back(std::move(got));
    }
    for (std::size_t answered = 0; answered < order.size() && answered < calls.size(); ++answered) {
        writeAll(rig.client, answerToHanded(order[answered], ++marks));
        readMessage(rig.bus);
        for (std::string &got : sendFromBus(rig, {}, marks).passed) {
            order.push_back(std::move(got));
        }
    }
    EXPECT_TRUE(order == calls);
}

TEST(BusGate, AnswersACallWithTooManyHeaderFieldsOnce)
{
    Rig rig;
    ASSERT_NE(rig.gate, nullptr);
    rig.authenticate();
    // a path of 70,000 bytes: more header fields than the gate looks at
    std::string path;
    for (int i = 0; i < 35000; ++i) {
        path += "/a";
    }
    std::uint32_t marks = 1000;
    for (const Kind kind : {Kind::call, Kind::callWithoutReply}) {
        SCOPED_TRACE(kind == Kind::call ? "a caller who waits" : "a caller who does not");
        const std::string mark = message(Kind::signal, little, ++marks, 200);
        writeAll(rig.bus, message(kind, big, 9, 80000, ":1.7", path) + mark);
        EXPECT_EQ(readMessage(rig.client), mark);
        const std::string own = message(Kind::signal, little, ++marks, 200);
        writeAll(rig.client, own);
        if (kind == Kind::call) {
            expectRefused(readMessage(rig.bus),
                9,
                "Too much at once: at most 65536 bytes of header fields in one call.");
        }
        EXPECT_EQ(readMessage(rig.bus), own);
    }
}

TEST(BusGate, LongErrorsOfTheBusLibraryGoWithoutTheirText)
{
    Rig rig;
    ASSERT_NE(rig.gate, nullptr);
    rig.authenticate();
    const std::string echo = "No such object path '" + std::string(5000, 'a') + "'";
    struct Case {
        const char *label;
        const char *error;
        std::string text;
        bool withText;
    };
    const Case cases[] = {
        {"an unknown object's long path", "org.freedesktop.DBus.Error.UnknownObject", echo, false},
        {"an unknown object's short path",
            "org.freedesktop.DBus.Error.UnknownObject",
            "No such object path '/a'",
            true},
        {"the application's own long error", "org.example.Error.NotALink", echo, true},
    };
    std::uint32_t serial = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string call = message(Kind::call, little, ++serial, 300);
        writeAll(rig.bus, call);
        EXPECT_EQ(readMessage(rig.client), call);
        const std::string answer = answerTo(serial, serial + 1000, ":1.7", c.error, c.text);
        writeAll(rig.client, answer);
        const std::string got = readMessage(rig.bus);
        if (c.withText) {
            EXPECT_EQ(got, answer);
            continue;
        }
        GDBusMessage *trimmed = parsed(got);
        ASSERT_NE(trimmed, nullptr);
        EXPECT_EQ(g_dbus_message_get_message_type(trimmed), G_DBUS_MESSAGE_TYPE_ERROR);
        EXPECT_STREQ(g_dbus_message_get_error_name(trimmed), c.error);
        EXPECT_EQ(g_dbus_message_get_reply_serial(trimmed), serial);
        EXPECT_EQ(g_dbus_message_get_serial(trimmed), serial + 1000);
        EXPECT_STREQ(g_dbus_message_get_destination(trimmed), ":1.7");
        EXPECT_EQ(g_dbus_message_get_body(trimmed), nullptr);
        g_object_unref(trimmed);
    }
}

TEST(BusFrame, ScansHeaderFieldsAsTheyComeAsWhenAllAreThere)
{
    std::string longPath;
    for (int i = 0; i < 400; ++i) {
        longPath += "/abc";
    }
    struct Case {
        const char *label;
        std::string bytes;
    };
    const Case cases[] = {
        {"a call", message(Kind::call, little, 5, 500, ":1.7")},
        {"one in big-endian order with a long path", message(Kind::call, big, 5, 4000, ":1.99", longPath)},
        {"an error answer", answerTo(3, 4, ":1.8", "org.example.Error.No", "no")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const auto header = BusFrame::parse(c.bytes);
        ASSERT_TRUE(header.has_value());
        const std::string_view fields = std::string_view(c.bytes).substr(BusFrame::fixedSize, header->fieldsLength);
        const BusFrame::Fields whole = BusFrame::fieldsOf(*header, fields);
        EXPECT_TRUE(whole.sender || whole.destination);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, fields.size() + 100}) {
            SCOPED_TRACE(piece);
            BusFrame::FieldScanner scanner(*header);
            std::string_view rest = std::string_view(c.bytes).substr(BusFrame::fixedSize);
            bool done = false;
            while (!done && !rest.empty()) {
                std::string_view bytes = rest.substr(0, piece);
                const std::size_t given = bytes.size();
                done = scanner.take(bytes);
                rest.remove_prefix(given - bytes.size());
            }
            EXPECT_TRUE(done);
            EXPECT_EQ(rest.size(), c.bytes.size() - BusFrame::fixedSize - header->fieldsLength);
            const BusFrame::Fields &scanned = scanner.fields();
            EXPECT_EQ(scanned.interface, whole.interface);
            EXPECT_EQ(scanned.member, whole.member);
            EXPECT_EQ(scanned.errorName, whole.errorName);
            EXPECT_EQ(scanned.sender, whole.sender);
            EXPECT_EQ(scanned.destination, whole.destination);
            EXPECT_EQ(scanned.replySerial, whole.replySerial);
        }
    }
}
