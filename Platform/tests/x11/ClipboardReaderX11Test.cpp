// Reading the X11 clipboard while its owner never answers, as a stuck application: a burst of reads costs one
// read, the main thread goes on meanwhile, and an X server that takes no more clients gives an answer at once.
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QTimer>

#include "Platform/ClipboardReader.h"
#include "Platform/X11Atom.h"
#include "Platform/X11Window.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "testsupport/WaitUntil.h"

using platform::ClipboardRead;

namespace
{

// the program's X server and application are set up once, with its hot-key tests

/// A client that owns the clipboard and never answers a request for it; it counts the requests it was sent.
class SilentOwner final
{
public:
    SilentOwner()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_window = platform::X11::hiddenWindow(m_connection, root, 0);
        m_clipboard = platform::X11::atom(m_connection, "CLIPBOARD");
        xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    ~SilentOwner() { xcb_disconnect(m_connection); }
    SilentOwner(const SilentOwner &) = delete;
    SilentOwner &operator=(const SilentOwner &) = delete;

    /// True while this client holds the clipboard.
    bool owns() const
    {
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr),
            &std::free);
        return owner && owner->owner == m_window;
    }

    /// How many requests for the clipboard's text arrived so far, none of them answered.
    int requests()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            m_requests += (event->response_type & 0x7F) == XCB_SELECTION_REQUEST ? 1 : 0;
            std::free(event);
        }
        return m_requests;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    int m_requests = 0;
};

/// Every client connection the X server takes, until it refuses one; all closed when destroyed.
class FullServer final
{
public:
    FullServer()
    {
        // far above any server's client limit
        for (int i = 0; i < 4096 && !m_refused; ++i) {
            xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
            m_refused = xcb_connection_has_error(connection) != 0;
            m_connections.push_back(connection);
        }
    }
    ~FullServer()
    {
        for (xcb_connection_t *connection : m_connections) {
            xcb_disconnect(connection);
        }
    }
    FullServer(const FullServer &) = delete;
    FullServer &operator=(const FullServer &) = delete;

    /// True once the server refused a client.
    bool refused() const { return m_refused; }

private:
    std::vector<xcb_connection_t *> m_connections;
    bool m_refused = false;
};

/// Reads the clipboard `calls` times at once and waits for every answer, counting the main thread's timer ticks
/// before the first.
struct Burst {
    struct Answers {
        std::vector<ClipboardRead> reads;
        int ticks = 0;
        int ticksBeforeAnswer = -1;
    };
    // an answer later than the wait lands here, not in a burst that is gone
    std::shared_ptr<Answers> got = std::make_shared<Answers>();

    explicit Burst(int calls)
    {
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [got = got] {
            ++got->ticks;
        });
        tick.start();
        for (int i = 0; i < calls; ++i) {
            platform::ClipboardReader::read({}, [got = got](const ClipboardRead &read) {
                if (got->reads.empty()) {
                    got->ticksBeforeAnswer = got->ticks;
                }
                got->reads.push_back(read);
            });
        }
        testsupport::waitUntil(
            [this, calls] {
                return got->reads.size() == static_cast<std::size_t>(calls);
            },
            std::chrono::seconds(30));
    }
};

} // namespace

TEST(ClipboardReaderX11, ABurstOfReadsWaitsForOneReadOffTheMainThread)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    SilentOwner owner;
    ASSERT_TRUE(owner.owns());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const Burst burst(300);
        ASSERT_EQ(burst.got->reads.size(), 300U);
        for (const ClipboardRead &answer : burst.got->reads) {
            EXPECT_EQ(answer.outcome, ClipboardRead::Outcome::ownerSilent);
        }
        // the timers went on while the read waited for the owner
        EXPECT_GT(burst.got->ticksBeforeAnswer, 0);
        // every call of the burst came while its first read ran, and took that read's answer
        EXPECT_EQ(owner.requests(), round);
    }
}

TEST(ClipboardReaderX11, AServerTakingNoMoreClientsLeavesTheClipboardUnreadable)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    SilentOwner owner;
    ASSERT_TRUE(owner.owns());
    {
        const FullServer full;
        ASSERT_TRUE(full.refused());
        const Burst burst(20);
        ASSERT_EQ(burst.got->reads.size(), 20U);
        for (const ClipboardRead &answer : burst.got->reads) {
            EXPECT_EQ(answer.outcome, ClipboardRead::Outcome::unreadable);
        }
        // nothing, not even Qt on the main thread, asked the owner and waited for it
        EXPECT_EQ(owner.requests(), 0);
    }
    // with room again the clipboard is read again
    const Burst burst(1);
    ASSERT_EQ(burst.got->reads.size(), 1U);
    EXPECT_EQ(burst.got->reads.front().outcome, ClipboardRead::Outcome::ownerSilent);
}
