// X11 tests of MenuBarPanel: off the taskbar, opening at the pointer, and what closes it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/MenuBarPanel.h"
#include "GantrixUI/tests/MotionTestSupport.h"
#include "GantrixUI/tests/PanelFrames.h"
#include "Platform/X11Atom.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "testsupport/WaitUntil.h"

using gantrix::MenuBarPanel;

namespace
{

// Windows on X11 reach for the session bus (accessibility); without one, libdbus would launch a bus tied to the Xvfb
// display, whose end takes this program down at exit. Tests outside a session bus get an address that is not there.
const bool noBusLaunch = [] {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/x11-tests-bus", 1);
    }
    return true;
}();

/// A panel at the pointer (no tray geometry) that takes the keyboard as it opens.
struct OpenPanel {
    MenuBarPanel panel{nullptr, makeContent()};

    static QWidget *makeContent()
    {
        auto *content = new QLabel(QStringLiteral("Last links"));
        content->setFixedSize(260, 140);
        return content;
    }

    OpenPanel() { gantrix::ViewEnv::setReduceMotionOverride(panel.panel(), true); }
    ~OpenPanel() { panel.close(); }

    /// Opens and waits until the panel holds the keyboard (without a window manager focus follows our request).
    bool openWithKeyboard()
    {
        panel.show();
        const auto active = [&] {
            return panel.panel()->isActiveWindow();
        };
        if (testsupport::waitUntil(active, std::chrono::seconds(2))) {
            return true;
        }
        // the first request can reach the server before the window is mapped
        panel.panel()->activateWindow();
        return testsupport::waitUntil(active);
    }
};

/// Where the X server put a window's top-left corner, asked over a connection of our own.
QPoint serverPosition(QWidget *window)
{
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(other,
        xcb_translate_coordinates(other, static_cast<xcb_window_t>(window->winId()), root, 0, 0),
        nullptr);
    const QPoint at = reply != nullptr ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    std::free(reply);
    xcb_disconnect(other);
    return at;
}

/// Another client moves the desktop to `desktop`, as a window manager does on a workspace switch.
void switchDesktop(std::uint32_t desktop)
{
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_change_property(other,
        XCB_PROP_MODE_REPLACE,
        root,
        platform::X11::atom(other, "_NET_CURRENT_DESKTOP"),
        XCB_ATOM_CARDINAL,
        32,
        1,
        &desktop);
    // a round trip before leaving: the server has carried the change out, whatever it does with a closed client
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_disconnect(other);
}

/// The window states of a window, by name, asked over a connection of our own.
std::vector<std::string> windowStates(QWidget *window)
{
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    std::vector<std::string> names;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(other,
        xcb_get_property(other,
            0,
            static_cast<xcb_window_t>(window->winId()),
            platform::X11::atom(other, "_NET_WM_STATE"),
            XCB_ATOM_ATOM,
            0,
            64),
        nullptr);
    if (reply != nullptr) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
            xcb_get_atom_name_reply_t *name =
                xcb_get_atom_name_reply(other, xcb_get_atom_name(other, atoms[i]), nullptr);
            if (name != nullptr) {
                names.emplace_back(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
            }
            std::free(name);
        }
    }
    std::free(reply);
    xcb_disconnect(other);
    return names;
}

} // namespace

TEST(MenuBarPanelX11, StaysOutOfTheTaskBar)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    OpenPanel open;
    ASSERT_TRUE(open.openWithKeyboard());
    const std::vector<std::string> states = windowStates(open.panel.panel());
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_PAGER"), states.end());
    // what Qt sets for a panel that stays on top is kept beside them
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
}

TEST(MenuBarPanelX11, OpensAtThePointerOnItsScreen)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    ASSERT_EQ(testsupport::runProgram({"xdotool", "mousemove", "700", "300"}), 0);
    ASSERT_TRUE(testsupport::waitUntil([] {
        return QCursor::pos() == QPoint(700, 300);
    }));
    OpenPanel open;
    ASSERT_TRUE(open.openWithKeyboard());
    EXPECT_EQ(open.panel.panel()->glassGeometry(), QRect(570, 306, 260, 140));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return serverPosition(open.panel.panel()) == QPoint(570, 306);
    }));
    // a bare X server has no compositing manager: the panel is opaque, shaped to its rounded corners
    EXPECT_FALSE(gantrix::GlassSurface::composited());
    EXPECT_FALSE(open.panel.panel()->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(open.panel.panel()->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(open.panel.panel()->mask().contains(QPoint(130, 70)));

    // near the right edge of the 1280-wide screen it stays 8 inside
    open.panel.close();
    ASSERT_EQ(testsupport::runProgram({"xdotool", "mousemove", "1275", "300"}), 0);
    ASSERT_TRUE(testsupport::waitUntil([] {
        return QCursor::pos() == QPoint(1275, 300);
    }));
    open.panel.show();
    EXPECT_EQ(open.panel.panel()->glassGeometry().right() + 1, 1280 - 8);
}

TEST(MenuBarPanelX11, EscapeClosesIt)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    OpenPanel open;
    ASSERT_TRUE(open.openWithKeyboard());
    ASSERT_EQ(testsupport::runProgram({"xdotool", "key", "Escape"}), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return !open.panel.isShown();
    }));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return !open.panel.panel()->isVisible();
    }));
}

TEST(MenuBarPanelX11, LosingTheKeyboardClosesItAndTheTogglingClickLeavesItClosed)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    OpenPanel open;
    ASSERT_TRUE(open.openWithKeyboard());
    QWidget other;
    other.setGeometry(100, 500, 200, 100);
    other.show();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        if (!other.isActiveWindow()) {
            other.activateWindow();
        }
        return other.isActiveWindow();
    }));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return !open.panel.isShown();
    }));
    // the tray's click reaches us right after the loss of the keyboard it caused: it was the closing click
    open.panel.toggle();
    EXPECT_FALSE(open.panel.isShown());
}

TEST(MenuBarPanelX11, ADesktopSwitchClosesIt)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    OpenPanel open;
    ASSERT_TRUE(open.openWithKeyboard());
    QGuiApplication::sync();
    // Xvfb has no window manager to hide the panel on a switch; the root property is all it sees
    switchDesktop(1);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return !open.panel.isShown();
    }));
    switchDesktop(0);
}

TEST(MenuBarPanelX11, OnACompositingDesktopItFadesOnce)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    // a compositing manager makes the glass translucent; a bare X server has none
    gantrix::GlassSurface::setCompositedOverride(true);
    {
        const MotionTestSupport::LiveMotion live;
        gantrix::MenuWindow window;
        auto *column = new QVBoxLayout(&window);
        column->addWidget(new QLabel(QStringLiteral("Last links")));
        window.setFixedSize(260, 140);
        ASSERT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
        gantrix::PanelMotion motion;
        motion.show(&window, false, false, 0.96, QPointF(0.5, 0));
        PanelFrames::hold(window, gantrix::PanelLayer::growKey, 2000);
        PanelFrames::hold(window, gantrix::PanelLayer::fadeInKey, 60);
        // on screen the glass is at the curve's value, not at its square (the window's opacity times the painted)
        EXPECT_EQ(PanelFrames::drawnAsItsLayer(window), "");
    }
    gantrix::GlassSurface::setCompositedOverride(std::nullopt);
}
