// The picker of a real instance when another window takes the keyboard: a program's new window right after the
// picker showed (a browser starting for the link before) does not end it; a click elsewhere does.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include "Brantle/tests/x11/PickerX11.h"

using namespace brantle::x11test;

namespace
{

// A window of another program, as a browser opens one.
class OtherWindow
{
public:
    OtherWindow()
    {
        m_window.setTitle(QStringLiteral("Another Program"));
        m_window.setGeometry(20, 20, 120, 80);
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &m_window, [this](QWindow *focus) {
            m_hadKeys = m_hadKeys || focus == &m_window;
        });
    }

    void showAndTakeKeys()
    {
        m_window.show();
        m_window.requestActivate();
    }

    QWindow &window() { return m_window; }
    bool hadKeys() const { return m_hadKeys; }

private:
    QWindow m_window;
    bool m_hadKeys = false;
};

// Tells when a window titled `title` is mapped, as the X server tells any client that watches the root window: a
// test can act a set time after a window of another process appears, without polling for it.
class MapWatch
{
public:
    explicit MapWatch(std::string title)
        : m_title(std::move(title))
        , m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection) != 0) {
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~MapWatch() { xcb_disconnect(m_connection); }
    MapWatch(const MapWatch &) = delete;
    MapWatch &operator=(const MapWatch &) = delete;

    /// True once the window was mapped.
    bool mapped()
    {
        while (!m_mapped && xcb_connection_has_error(m_connection) == 0) {
            xcb_generic_event_t *event = xcb_poll_for_event(m_connection);
            if (event == nullptr) {
                break;
            }
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                m_mapped = named(reinterpret_cast<xcb_map_notify_event_t *>(event)->window);
            }
            std::free(event);
        }
        return m_mapped;
    }

private:
    bool named(xcb_window_t window) const
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        if (reply == nullptr) {
            return false;
        }
        const std::string name(static_cast<const char *>(xcb_get_property_value(reply)),
            static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return name == m_title;
    }

    std::string m_title;
    xcb_connection_t *m_connection;
    bool m_mapped = false;
};

} // namespace

TEST_F(PickerX11, ANewWindowJustAfterThePickerShowedDoesNotKeepTheKeys)
{
    const std::string link = "https://www.example.com/stolen";
    MapWatch picker("Brantle Picker");
    open({link});
    ASSERT_TRUE(waitUntil(
        [&] {
            return picker.mapped();
        },
        deadline));
    // the other program's window comes 0.3 s after the picker is mapped and takes the keyboard
    OtherWindow other;
    QTimer::singleShot(300, &other.window(), [&other] {
        other.showAndTakeKeys();
    });
    ASSERT_TRUE(waitUntil(
        [&] {
            return other.hadKeys();
        },
        deadline))
        << "the other window never got the keys";
    // the picker takes them back, still asking
    std::optional<Shown> shown;
    EXPECT_TRUE(waitUntil(
        [&] {
            shown = pickerWindow();
            return shown && shown->focused;
        },
        deadline));
    ASSERT_TRUE(shown) << "the picker closed";
    ASSERT_TRUE(shown->focused) << "the picker did not take the keys back";
    EXPECT_FALSE(openedAnywhere(link));

    key("1");
    ASSERT_TRUE(waitUntil(
        [&] {
            return opened("google-chrome", link);
        },
        deadline));
    waitForPickerGone();
}

TEST_F(PickerX11, AClickElsewhereDropsTheLink)
{
    const std::string link = "https://www.example.com/elsewhere";
    open({link});
    ASSERT_TRUE(waitForPicker());
    OtherWindow other;
    other.window().show();
    ASSERT_TRUE(waitUntil(
        [&] {
            return visibleWindow(QStringLiteral("Another Program")).has_value();
        },
        deadline));
    // the button is down on the other window as it takes the keyboard: the user clicked there
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"),
        QStringLiteral("60"),
        QStringLiteral("60"),
        QStringLiteral("mousedown"),
        QStringLiteral("1")}));
    other.window().requestActivate();
    waitForPickerGone();
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_FALSE(openedAnywhere(link));
}
