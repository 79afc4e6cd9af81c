// Tests of SingleInstance and InstanceClient: links reach the first process, and no instance is reported.
#include "Platform/SingleInstance.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>

#include "GantrixKit/Log.h"
#include "Platform/InstanceClient.h"
#include "TempDesktop.h"

using namespace platform;
using Result = InstanceClient::Outcome::Result;

namespace
{

// A bus name of this test alone: tests run side by side on one bus.
InstanceAddress uniqueAddress()
{
    static int counter = 0;
    const std::string name = "org.gantrix.Test.P" + std::to_string(::getpid()) + ".N" + std::to_string(counter++);
    return InstanceAddress{name, InstanceAddress::pathFor(name)};
}

bool haveBus()
{
    return QDBusConnection::sessionBus().isConnected();
}

// Hands links over from another thread while this one runs the event loop that answers.
InstanceClient::Outcome forwardAnswered(const InstanceAddress &address,
    const std::vector<std::string> &uris,
    const InstanceClient::Activation &activation = {})
{
    auto pending = std::async(std::launch::async, [address, uris, activation] {
        return InstanceClient::forward(address, uris, std::chrono::seconds(10), activation);
    });
    TempDesktop::waitUntil([&] {
        return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    return pending.get();
}

// A connection of its own to the session bus; null when there is none.
GDBusConnection *otherConnection()
{
    return g_dbus_connection_new_for_address_sync(g_getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr,
        nullptr,
        nullptr);
}

// An instance at an address of its own that records the calls it reports.
struct Recording {
    Recording()
    {
        QObject::connect(&instance, &SingleInstance::opened, [this](const InstanceCall &call) {
            opened.push_back(call);
        });
        QObject::connect(&instance, &SingleInstance::activated, [this](const InstanceCall &call) {
            activated.push_back(call);
        });
    }

    const InstanceAddress address = uniqueAddress();
    SingleInstance instance{address};
    std::vector<InstanceCall> opened;
    std::vector<InstanceCall> activated;
};

// An environment variable set for a while, and as it was again afterwards.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const std::string &value)
        : m_name(name)
    {
        if (const char *before = std::getenv(name)) {
            m_before = before;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_before) {
            ::setenv(m_name, m_before->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    std::optional<std::string> m_before;
};

// Takes a bus name on a connection of its own, which exports nothing.
bool ownOnOtherConnection(const std::string &name, GDBusConnection **connection)
{
    *connection = otherConnection();
    if (*connection == nullptr) {
        return false;
    }
    GVariant *reply = g_dbus_connection_call_sync(*connection,
        "org.freedesktop.DBus",
        "/org/freedesktop/DBus",
        "org.freedesktop.DBus",
        "RequestName",
        g_variant_new("(su)", name.c_str(), 4U),
        G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE,
        5000,
        nullptr,
        nullptr);
    if (reply == nullptr) {
        return false;
    }
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    return answer == 1;
}

// Calls Open from a connection of its own while this thread answers: the error's name and text, both empty when the
// call was taken.
std::pair<std::string, std::string> openFromOwnConnection(const InstanceAddress &address,
    const std::vector<std::string> &uris)
{
    auto pending = std::async(std::launch::async, [&address, &uris] {
        GDBusConnection *caller = otherConnection();
        if (caller == nullptr) {
            return std::pair<std::string, std::string>("no connection", "");
        }
        GVariantBuilder links;
        g_variant_builder_init(&links, G_VARIANT_TYPE_STRING_ARRAY);
        for (const std::string &uri : uris) {
            g_variant_builder_add(&links, "s", uri.c_str());
        }
        GError *error = nullptr;
        GVariant *reply = g_dbus_connection_call_sync(caller,
            address.busName.c_str(),
            address.objectPath.c_str(),
            "org.freedesktop.Application",
            "Open",
            g_variant_new("(asa{sv})", &links, nullptr),
            nullptr,
            G_DBUS_CALL_FLAGS_NO_AUTO_START,
            60000,
            nullptr,
            &error);
        std::pair<std::string, std::string> answer;
        if (reply != nullptr) {
            g_variant_unref(reply);
        } else {
            gchar *name = g_dbus_error_get_remote_error(error);
            answer = {name != nullptr ? name : "", error->message};
            g_free(name);
            g_error_free(error);
        }
        g_dbus_connection_close_sync(caller, nullptr, nullptr);
        g_object_unref(caller);
        return answer;
    });
    TempDesktop::waitUntil(
        [&] {
            return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        },
        std::chrono::seconds(60));
    return pending.get();
}

// What a caller heard of a call it did not wait for: whether it was answered, taken, and else the error's name.
struct Answer {
    bool done = false;
    bool taken = false;
    std::string error;
};

// Sends Open with `link` from `caller` without waiting: `answer` is filled in from the loop when the reply comes.
// True once the bus has routed the call: it answered the caller's next question.
bool openRouted(GDBusConnection *caller, const InstanceAddress &address, const std::string &link, Answer &answer)
{
    GDBusMessage *open = g_dbus_message_new_method_call(address.busName.c_str(),
        address.objectPath.c_str(),
        "org.freedesktop.Application",
        "Open");
    GVariantBuilder links;
    g_variant_builder_init(&links, G_VARIANT_TYPE_STRING_ARRAY);
    g_variant_builder_add(&links, "s", link.c_str());
    g_dbus_message_set_body(open, g_variant_new("(asa{sv})", &links, nullptr));
    g_dbus_connection_send_message_with_reply(
        caller,
        open,
        G_DBUS_SEND_MESSAGE_FLAGS_NONE,
        10000,
        nullptr,
        nullptr,
        [](GObject *source, GAsyncResult *result, gpointer data) {
            auto *answer = static_cast<Answer *>(data);
            GDBusMessage *reply =
                g_dbus_connection_send_message_with_reply_finish(G_DBUS_CONNECTION(source), result, nullptr);
            answer->taken =
                reply != nullptr && g_dbus_message_get_message_type(reply) == G_DBUS_MESSAGE_TYPE_METHOD_RETURN;
            if (reply != nullptr && !answer->taken && g_dbus_message_get_error_name(reply) != nullptr) {
                answer->error = g_dbus_message_get_error_name(reply);
            }
            answer->done = true;
            if (reply != nullptr) {
                g_object_unref(reply);
            }
        },
        &answer);
    g_object_unref(open);
    GVariant *ping = g_dbus_connection_call_sync(caller,
        "org.freedesktop.DBus",
        "/org/freedesktop/DBus",
        "org.freedesktop.DBus",
        "GetId",
        nullptr,
        nullptr,
        G_DBUS_CALL_FLAGS_NONE,
        5000,
        nullptr,
        nullptr);
    if (ping == nullptr) {
        return false;
    }
    g_variant_unref(ping);
    return true;
}

// Drops every call that reaches the connection: none is answered, not even with an error.
GDBusMessage *dropCalls(GDBusConnection *, GDBusMessage *message, gboolean incoming, gpointer)
{
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        g_object_unref(message);
        return nullptr;
    }
    return message;
}

// Watches every message on the bus, in the order the bus daemon routes them.
class BusMonitor
{
public:
    struct Seen {
        GDBusMessageType type;
        std::string sender;
        std::string member;
        // the body's texts, in order
        std::vector<std::string> texts;
    };

    BusMonitor() = default;
    BusMonitor(const BusMonitor &) = delete;
    BusMonitor &operator=(const BusMonitor &) = delete;
    ~BusMonitor()
    {
        if (m_bus != nullptr) {
            g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
            g_dbus_connection_remove_filter(m_bus, m_filter);
            g_object_unref(m_bus);
        }
    }

    bool start()
    {
        m_bus = otherConnection();
        if (m_bus == nullptr) {
            return false;
        }
        m_filter = g_dbus_connection_add_filter(m_bus, &BusMonitor::record, this, nullptr);
        GVariantBuilder rules;
        g_variant_builder_init(&rules, G_VARIANT_TYPE_STRING_ARRAY);
        GVariant *reply = g_dbus_connection_call_sync(m_bus,
            "org.freedesktop.DBus",
            "/org/freedesktop/DBus",
            "org.freedesktop.DBus.Monitoring",
            "BecomeMonitor",
            g_variant_new("(asu)", &rules, 0U),
            nullptr,
            G_DBUS_CALL_FLAGS_NONE,
            5000,
            nullptr,
            nullptr);
        if (reply == nullptr) {
            return false;
        }
        g_variant_unref(reply);
        return true;
    }

    std::vector<Seen> seen() const
    {
        const std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    // in GIO's worker thread
    static GDBusMessage *record(GDBusConnection *bus, GDBusMessage *message, gboolean incoming, gpointer data)
    {
        auto *monitor = static_cast<BusMonitor *>(data);
        if (incoming) {
            const auto text = [](const gchar *value) {
                return std::string(value != nullptr ? value : "");
            };
            Seen seen{g_dbus_message_get_message_type(message),
                text(g_dbus_message_get_sender(message)),
                text(g_dbus_message_get_member(message)),
                {}};
            GVariant *body = g_dbus_message_get_body(message);
            for (gsize i = 0; body != nullptr && g_variant_is_container(body) && i < g_variant_n_children(body); ++i) {
                GVariant *child = g_variant_get_child_value(body, i);
                if (g_variant_is_of_type(child, G_VARIANT_TYPE_STRING)) {
                    seen.texts.emplace_back(g_variant_get_string(child, nullptr));
                }
                g_variant_unref(child);
            }
            const std::lock_guard lock(monitor->m_mutex);
            monitor->m_seen.push_back(std::move(seen));
        }
        // a monitor never answers what it watches
        return dropCalls(bus, message, incoming, nullptr);
    }

    GDBusConnection *m_bus = nullptr;
    guint m_filter = 0;
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

} // namespace

TEST(SingleInstance, HandsLinksToTheFirstProcessWithTheCallersPid)
{
    if (!haveBus()) {
        FAIL() << "no session bus";
    }
    Recording recording;
    const InstanceAddress &address = recording.address;
    SingleInstance &instance = recording.instance;
    std::vector<InstanceCall> &opened = recording.opened;
    ASSERT_TRUE(instance.claim());
    EXPECT_TRUE(instance.owned());

    // small limits, so the test sends little
    instance.setOpenLimits({100, 2 << 20});
    const std::vector<std::string> most(100, "https://a.example/");
    std::vector<std::string> tooMany = most;
    tooMany.emplace_back("https://a.example/");
    const std::size_t half = 1 << 20;
    struct Case {
        const char *label;
        std::vector<std::string> sent;
        std::optional<std::vector<std::string>> received; ///< none: refused before it is reported
    };
    const std::vector<Case> cases{
        {"links in order",
            {"https://a.example/x", "mailto:someone@example.com"},
            std::vector<std::string>{"https://a.example/x", "mailto:someone@example.com"}},
        {"text that is no UTF-8 is repaired",
            {"https://a.example/\xff"},
            std::vector<std::string>{"https://a.example/\xEF\xBF\xBD"}},
        {"a large argument", {std::string(1 << 20, 'a')}, std::vector<std::string>{std::string(1 << 20, 'a')}},
        {"as many links as one call may carry", most, most},
        {"one link more", tooMany, std::nullopt},
        {"more characters than one call may carry", {std::string(half, 'a'), std::string(half + 1, 'a')}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        opened.clear();
        const auto outcome = forwardAnswered(address, c.sent);
        if (!c.received) {
            EXPECT_EQ(outcome.result, Result::failed);
            // the instance's own words, not the bus's name for the error
            EXPECT_NE(outcome.error.find("Too much at once"), std::string::npos) << outcome.error;
            EXPECT_TRUE(opened.empty());
            continue;
        }
        EXPECT_EQ(outcome.result, Result::handed);
        ASSERT_EQ(opened.size(), 1U);
        EXPECT_EQ(opened.front().uris, *c.received);
        // the kernel's word on the caller: this very process
        EXPECT_EQ(opened.front().senderPid, ::getpid());
    }

    EXPECT_EQ(forwardAnswered(address, {}).result, Result::handed);
    ASSERT_EQ(recording.activated.size(), 1U);
    EXPECT_TRUE(recording.activated.front().uris.empty());
    EXPECT_EQ(recording.activated.front().senderPid, ::getpid());
}

// A call too large to take in is turned away by its size as it streams in; the next caller is answered as usual and
// the instance keeps its name. Every call the limits take in ASCII still passes whole.
TEST(SingleInstance, TurnsAwayACallTooLargeToTakeInAndAnswersTheNext)
{
    if (!haveBus()) {
        FAIL() << "no session bus";
    }
    Recording recording;
    std::vector<InstanceCall> &opened = recording.opened;
    ASSERT_TRUE(recording.instance.claim());
    // as many links as a call may carry, of as many characters as it may carry
    const SingleInstance::OpenLimits limits;
    std::vector<std::string> most(limits.uris, std::string(limits.characters / limits.uris, 'a'));
    most.front().append(limits.characters % limits.uris, 'a');
    std::vector<std::string> oneMore = most;
    oneMore.back().push_back('a');
    struct Case {
        const char *label;
        std::vector<std::string> sent;
        std::string refusal; ///< a part of the error's text; empty: taken whole
    };
    const Case cases[] = {
        {"20 MiB in one call", {std::string(20 << 20, 'a')}, "bytes in one call"},
        {"the next caller", {"https://a.example/next"}, ""},
        {"the most the limits take", most, ""},
        {"one character more, which the limits refuse", oneMore, "links of"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        opened.clear();
        const auto [name, text] = openFromOwnConnection(recording.address, c.sent);
        if (c.refusal.empty()) {
            EXPECT_EQ(name, "");
            ASSERT_EQ(opened.size(), 1U);
            EXPECT_TRUE(opened.front().uris == c.sent);
            continue;
        }
        EXPECT_EQ(name, "org.freedesktop.DBus.Error.LimitsExceeded");
        EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
        EXPECT_TRUE(opened.empty());
    }
    const QString name = QString::fromStdString(recording.address.busName);
    EXPECT_EQ(QDBusConnection::sessionBus().interface()->serviceOwner(name).value(),
        recording.instance.connection().baseService());
}

TEST(SingleInstance, BringsTheClicksTokensWithLinksAndWithoutThem)
{
    if (!haveBus()) {
        FAIL() << "no session bus";
    }
    const InstanceAddress address = uniqueAddress();
    SingleInstance instance(address);
    std::vector<InstanceCall> calls;
    for (const auto signal : {&SingleInstance::opened, &SingleInstance::activated}) {
        QObject::connect(&instance, signal, [&](const InstanceCall &call) {
            calls.push_back(call);
        });
    }
    ASSERT_TRUE(instance.claim());
    struct Case {
        const char *label;
        std::vector<std::string> links;
        InstanceClient::Activation sent;
        Activation received;
    };
    const std::vector<Case> cases{
        {"Open", {"https://a.example/"}, {"wl-token-1", "host-1_TIME42"}, {"wl-token-1", "host-1_TIME42"}},
        {"Activate: a start without links", {}, {"wl-token-2", "host-2_TIME43"}, {"wl-token-2", "host-2_TIME43"}},
        {"Activate without tokens", {}, {}, {}},
        {"a token no desktop gives is dropped", {}, {"two words", "host-3_TIME44"}, {"", "host-3_TIME44"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        calls.clear();
        EXPECT_EQ(forwardAnswered(address, c.links, c.sent).result, Result::handed);
        ASSERT_EQ(calls.size(), 1U);
        EXPECT_EQ(calls.front().uris, c.links);
        EXPECT_EQ(calls.front().activation, c.received);
    }
}

TEST(SingleInstance, SecondProcessDoesNotClaim)
{
    if (!haveBus()) {
        FAIL() << "no session bus";
    }
    const InstanceAddress address = uniqueAddress();
    GDBusConnection *other = nullptr;
    ASSERT_TRUE(ownOnOtherConnection(address.busName, &other));

    SingleInstance instance(address);
    EXPECT_FALSE(instance.claim());
    EXPECT_FALSE(instance.owned());
    // the owner serves no application interface: the hand-over fails instead of pretending
    const auto outcome = forwardAnswered(address, {"https://a.example"});
    EXPECT_EQ(outcome.result, Result::failed);
    EXPECT_FALSE(outcome.error.empty());

    g_dbus_connection_close_sync(other, nullptr, nullptr);
    g_object_unref(other);
}

// A caller whose call goes unanswered in time gives up: it leaves the bus before it asks anything more, so that an
// instance that reads the call only now (it was stopped, or slow) finds its caller gone and carries nothing out.
TEST(InstanceClient, ACallerThatGivesUpLeavesTheBusBeforeItAsksAgain)
{
    if (!haveBus()) {
        FAIL() << "no session bus";
    }
    const InstanceAddress address = uniqueAddress();
    GDBusConnection *silent = nullptr;
    ASSERT_TRUE(ownOnOtherConnection(address.busName, &silent));
    // the instance takes the call and never answers
    g_dbus_connection_add_filter(silent, dropCalls, nullptr, nullptr);
    BusMonitor monitor;
    ASSERT_TRUE(monitor.start());

    const auto outcome = InstanceClient::forward(address, {"https://a.example/"}, std::chrono::milliseconds(200));
    EXPECT_EQ(outcome.result, Result::failed);
    using Seen = BusMonitor::Seen;
    const auto find = [](const std::vector<Seen> &seen, std::size_t from, const std::function<bool(const Seen &)> &is) {
        return static_cast<std::size_t>(
            std::find_if(seen.begin() + static_cast<std::ptrdiff_t>(from), seen.end(), is) - seen.begin());
    };
    std::vector<Seen> seen = monitor.seen();
    const std::size_t call = find(seen, 0, [](const Seen &m) {
        return m.type == G_DBUS_MESSAGE_TYPE_METHOD_CALL && m.member == "Open";
    });
    ASSERT_LT(call, seen.size());
    const std::string caller = seen[call].sender;
    const auto left = [&caller](const Seen &m) {
        return m.member == "NameOwnerChanged" && m.texts == std::vector<std::string>{caller, caller, ""};
    };
    const auto askedOwner = [&address](const Seen &m) {
        return m.member == "GetNameOwner" && m.texts == std::vector<std::string>{address.busName};
    };
    // the caller asks who owns the name once more (an instance that quit meanwhile leaves the links to a new one)
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        seen = monitor.seen();
        return find(seen, call, left) < seen.size() && find(seen, call, askedOwner) < seen.size();
    }));
    const std::size_t gone = find(seen, call, left);
    // nothing more on the call's connection, and the owner asked again only once the caller was gone
    EXPECT_EQ(find(seen,
                  call + 1,
                  [&caller](const Seen &m) {
                      return m.sender == caller;
                  }),
        seen.size());
    EXPECT_GT(find(seen, call, askedOwner), gone);

    g_dbus_connection_close_sync(silent, nullptr, nullptr);
    g_object_unref(silent);
}

TEST(InstanceClient, SaysWhenNoInstanceRuns)
{
    if (!haveBus()) {
        FAIL() << "no session bus";
    }
    const auto outcome = InstanceClient::forward(uniqueAddress(), {"https://a.example"});
    EXPECT_EQ(outcome.result, Result::notRunning);
}

// A call that reached the instance before it gave up its name is still answered, and taken; one after it finds no
// instance and starts the next.
TEST(SingleInstance, AnswersEveryCallThatCameBeforeItGaveUpItsName)
{
    if (!haveBus()) {
        FAIL() << "no session bus";
    }
    const InstanceAddress address = uniqueAddress();
    auto instance = std::make_unique<SingleInstance>(address);
    std::vector<InstanceCall> opened;
    QObject::connect(instance.get(), &SingleInstance::opened, [&](const InstanceCall &call) {
        opened.push_back(call);
    });
    ASSERT_TRUE(instance->claim());
    // a running instance, which has taken links before
    ASSERT_EQ(forwardAnswered(address, {"https://a.example/before"}).result, Result::handed);
    opened.clear();

    // a caller of its own: its Open goes out without waiting, and the bus has routed it once it answered the
    // caller's next question
    GDBusConnection *caller = otherConnection();
    ASSERT_NE(caller, nullptr);
    Answer answer;
    ASSERT_TRUE(openRouted(caller, address, "https://a.example/at-the-end", answer));

    // the quit: the name goes first, then the calls that came before are taken in, then the instance ends
    instance->release();
    EXPECT_FALSE(instance->owned());
    QCoreApplication::sendPostedEvents(instance->node());
    instance.reset();
    EXPECT_TRUE(TempDesktop::waitUntil([&] {
        return answer.done;
    }));
    EXPECT_TRUE(answer.taken) << "the caller was told the instance was gone";
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened.front().uris, std::vector<std::string>{"https://a.example/at-the-end"});
    EXPECT_EQ(InstanceClient::forward(address, {"https://a.example/next"}).result, Result::notRunning);

    g_dbus_connection_close_sync(caller, nullptr, nullptr);
    g_object_unref(caller);
}

// Calls from many callers wait behind one another while the instance quits (the gate hands a few on at a time, each
// once the one before is answered): the release hands each on and answers it as it comes, so within its patience
// every call routed before it is taken, at once. Past its patience it leaves the rest: their callers hear that the
// instance left, and nothing of theirs was taken.
TEST(SingleInstance, ReleaseTakesInTheCallsWaitingBeforeItOrLeavesThemUntaken)
{
    if (!haveBus()) {
        FAIL() << "no session bus";
    }
    struct Case {
        const char *name;
        std::chrono::milliseconds patience;
        bool taken;
    };
    const Case cases[] = {
        // however loaded the machine, a dozen small calls are answered within that
        {"within its patience", std::chrono::seconds(10), true},
        {"with no patience left", std::chrono::milliseconds(0), false},
    };
    constexpr std::size_t callers = 12;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto recording = std::make_unique<Recording>();
        ASSERT_TRUE(recording->instance.claim());
        std::vector<GDBusConnection *> connections;
        std::vector<Answer> answers(callers);
        std::vector<std::string> sent;
        for (std::size_t i = 0; i < callers; ++i) {
            connections.push_back(otherConnection());
            ASSERT_NE(connections.back(), nullptr);
            sent.push_back("https://a.example/" + std::to_string(i));
            ASSERT_TRUE(openRouted(connections.back(), recording->address, sent.back(), answers[i]));
        }

        // the quit, with no turn of the loop between the release and the end
        recording->instance.release(c.patience);
        std::vector<std::string> taken;
        for (const InstanceCall &call : recording->opened) {
            taken.insert(taken.end(), call.uris.begin(), call.uris.end());
        }
        // in the order the gate handed them on, which takes callers in turn
        std::sort(taken.begin(), taken.end());
        std::vector<std::string> all = sent;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(taken, c.taken ? all : std::vector<std::string>{});
        recording.reset();
        EXPECT_TRUE(TempDesktop::waitUntil([&] {
            return std::all_of(answers.begin(), answers.end(), [](const Answer &answer) {
                return answer.done;
            });
        }));
        for (std::size_t i = 0; i < callers; ++i) {
            SCOPED_TRACE(sent[i]);
            EXPECT_EQ(answers[i].taken, c.taken);
            if (!c.taken) {
                // what both clients read as an instance that left without taking the call
                EXPECT_TRUE(answers[i].error == "org.freedesktop.DBus.Error.NoReply"
                    || answers[i].error == "org.freedesktop.DBus.Error.UnknownObject")
                    << answers[i].error;
            }
        }
        for (GDBusConnection *connection : connections) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
    }
}

// The door's folder another user made or left open (or a link, or a file at its name): the instance takes no door
// there, takes its calls on the bus all the same, and its log says which folder it refused and why.
TEST(SingleInstance, SaysWhichFolderItRefusedForItsDoorAndServesOnTheBus)
{
    if (!haveBus()) {
        FAIL() << "no session bus";
    }
    struct Case {
        const char *name;
        // puts something at `path`, the folder the door would take
        std::function<void(const std::filesystem::path &path)> make;
        const char *why;
        bool rootOnly = false;
    };
    const Case cases[] = {
        {"a folder open to others",
            [](const std::filesystem::path &path) {
                std::filesystem::create_directory(path);
                std::filesystem::permissions(path, std::filesystem::perms::all);
            },
            "is open to other users"},
        {"a link to a private folder",
            [](const std::filesystem::path &path) {
                std::filesystem::create_directory(path.string() + ".target");
                std::filesystem::permissions(path.string() + ".target", std::filesystem::perms::owner_all);
                std::filesystem::create_directory_symlink(path.string() + ".target", path);
            },
            "is a symbolic link"},
        {"a file",
            [](const std::filesystem::path &path) {
                std::ofstream(path) << "x";
            },
            "is no folder"},
        {"another user's folder",
            [](const std::filesystem::path &path) {
                std::filesystem::create_directory(path);
                std::filesystem::permissions(path, std::filesystem::perms::owner_all);
                ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            },
            "belongs to another user (uid 65534)",
            true},
    };
    // GLib keeps the temporary folder it saw first: the gate's own folder stays in this program's, which outlives
    // the folders made here
    (void)g_get_tmp_dir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootOnly && ::getuid() != 0) {
            continue;
        }
        std::string base = (std::filesystem::temp_directory_path() / "door-folders-XXXXXX").string();
        ASSERT_NE(::mkdtemp(base.data()), nullptr);
        // the runtime folder is no one's alone either, so the temporary folder's is the one the door would take
        const std::filesystem::path runtime = std::filesystem::path(base) / "runtime";
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::all);
        const std::filesystem::path door = std::filesystem::path(base) / ("brantle-" + std::to_string(::getuid()));
        c.make(door);
        {
            const ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", runtime.string());
            const ScopedVariable temporaryVariable("TMPDIR", base);
            gantrix::Log::clearRecent();
            Recording recording;
            ASSERT_TRUE(recording.instance.claim());
            const auto outcome = forwardAnswered(recording.address, {"https://a.example/by-the-bus"});
            EXPECT_EQ(outcome.result, Result::handed) << outcome.error;
            ASSERT_EQ(recording.opened.size(), 1U);
            std::vector<std::string> said;
            for (const gantrix::Log::Entry &entry : gantrix::Log::recentEntries()) {
                if (entry.message.find("no door") != std::string::npos) {
                    said.push_back(entry.message);
                }
            }
            ASSERT_EQ(said.size(), 1U);
            EXPECT_NE(said.front().find(runtime.string() + " is open to other users"), std::string::npos)
                << said.front();
            EXPECT_NE(said.front().find(door.string() + " " + c.why), std::string::npos) << said.front();
        }
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }
}
