// Tests of reading the X window manager's client list on Xvfb, this test playing the window manager.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "Platform/SessionWindows.h"
#include "Platform/X11Atom.h"
#include "Platform/tests/x11/XvfbSession.h"

namespace
{

// A client window with a process number (none: 0) and a WM_CLASS of instance and class.
xcb_window_t window(xcb_connection_t *connection, xcb_window_t root, std::uint32_t pid, const std::string &wmClass)
{
    const xcb_window_t made = xcb_generate_id(connection);
    xcb_create_window(connection,
        XCB_COPY_FROM_PARENT,
        made,
        root,
        0,
        0,
        10,
        10,
        0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT,
        0,
        nullptr);
    if (pid != 0) {
        xcb_change_property(connection,
            XCB_PROP_MODE_REPLACE,
            made,
            platform::X11::atom(connection, "_NET_WM_PID"),
            XCB_ATOM_CARDINAL,
            32,
            1,
            &pid);
    }
    xcb_change_property(connection,
        XCB_PROP_MODE_REPLACE,
        made,
        XCB_ATOM_WM_CLASS,
        XCB_ATOM_STRING,
        8,
        static_cast<std::uint32_t>(wmClass.size()),
        wmClass.data());
    return made;
}

} // namespace

TEST(SessionWindowsX11, ReadsTheProcessesAndClassesOfTheWindowManagersClients)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
        &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(connection.get()), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    const xcb_atom_t clientList = platform::X11::atom(connection.get(), "_NET_CLIENT_LIST");
    xcb_delete_property(connection.get(), root, clientList);
    free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
    // no window manager keeps a list: the session cannot tell
    EXPECT_FALSE(platform::SessionWindows::readX11());

    const std::string browser("Navigator\0firefox\0", 18);
    const std::string sandboxed("chromium\0Chromium\0", 18);
    const std::vector<xcb_window_t> clients{window(connection.get(), root, 4242, browser),
        window(connection.get(), root, 0, sandboxed)};
    // a window that is no client of the window manager counts for nothing
    window(connection.get(), root, 777, std::string("stray\0Stray\0", 12));
    xcb_change_property(connection.get(),
        XCB_PROP_MODE_REPLACE,
        root,
        clientList,
        XCB_ATOM_WINDOW,
        32,
        static_cast<std::uint32_t>(clients.size()),
        clients.data());
    free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));

    const auto owners = platform::SessionWindows::readX11();
    ASSERT_TRUE(owners);
    EXPECT_EQ(owners->pids, (std::set<int>{4242}));
    EXPECT_EQ(owners->appNames, (std::set<std::string>{"navigator", "firefox", "chromium"}));
    // the live reading of an X11 session is this one
    EXPECT_EQ(platform::SessionWindows::read(), owners);
}
