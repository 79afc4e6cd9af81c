// A window brought forward on X11 with a click's startup ID: it names the startup and asks the window manager for
// the focus with the time of the click, as a window manager watching the root window sees it.
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>

#include "Platform/ActivationToken.h"
#include "Platform/Launcher.h"
#include "Platform/X11Atom.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "testsupport/WaitUntil.h"

namespace
{

/// A second client listening on the root window, where the requests to a window manager go.
class RootWatch final
{
public:
    RootWatch()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_activeWindow = platform::X11::atom(m_connection, "_NET_ACTIVE_WINDOW");
    }
    ~RootWatch() { xcb_disconnect(m_connection); }
    RootWatch(const RootWatch &) = delete;
    RootWatch &operator=(const RootWatch &) = delete;

    /// The activation requests told so far: window, source and time stamp of each.
    const std::vector<std::array<std::uint32_t, 3>> &requests()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                if (message->type == m_activeWindow) {
                    m_requests.push_back({message->window, message->data.data32[0], message->data.data32[1]});
                }
            }
            std::free(event);
        }
        return m_requests;
    }

    /// The startup ID the window `id` names; empty when none.
    std::string startupId(xcb_window_t id) const
    {
        const xcb_atom_t name = platform::X11::atom(m_connection, "_NET_STARTUP_ID");
        xcb_get_property_reply_t *reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, id, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr);
        std::string value;
        if (reply != nullptr) {
            value.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        }
        std::free(reply);
        return value;
    }

private:
    xcb_connection_t *m_connection;
    xcb_atom_t m_activeWindow = 0;
    std::vector<std::array<std::uint32_t, 3>> m_requests;
};

} // namespace

TEST(ActivationTokenX11, AsksForTheFocusWithTheTimeOfTheClick)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    RootWatch watch;
    QWindow window;
    window.resize(120, 80);
    window.show();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return window.isExposed();
    }));
    const auto id = static_cast<std::uint32_t>(window.winId());

    // a startup ID without a time names the startup and asks nothing: only the click's own time is of use
    platform::ActivationToken::bringForward(&window, platform::Activation{"wl-token-1", "launcher-1-host"});
    EXPECT_EQ(watch.startupId(id), "launcher-1-host");
    // the request of a click with a time comes after anything the first asked
    platform::ActivationToken::bringForward(&window, platform::Activation{{}, "launcher-2-host_TIME4242"});
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !watch.requests().empty();
    }));
    const std::vector<std::array<std::uint32_t, 3>> expected{{id, 1U, 4242U}};
    EXPECT_EQ(watch.requests(), expected) << "window, source (1: an application), time";
    EXPECT_EQ(watch.startupId(id), "launcher-2-host_TIME4242");
}
